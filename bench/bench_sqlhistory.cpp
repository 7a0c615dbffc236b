// The statement history and the bind dialog as a long session uses them: recording
// 100,000 statements of one script (the history hidden, then shown), a history of 300
// statements of 64,000 characters loaded at start (the event loop's longest stall) and
// saved at exit, the search box over 10,000 rows, and "Bind params" with 1,000 parameters.

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "sqlwindows/UFrmBindVariables.h"

namespace {

constexpr int kRecorded = 100000;
constexpr int kSlice = 10000;
constexpr int kLongRows = 300;
constexpr int kLongChars = 64000;
constexpr int kSearchRows = 10000;
constexpr int kParams = 1000;

void Check(bool ok, const char* what)
{
    if (!ok) bench::ReportNote(QStringLiteral("FAILED: %1").arg(QLatin1String(what)));
}

// A statement of the script: distinct texts of one line, as a generated script has.
QString Statement(int i)
{
    return QStringLiteral("insert into t (id, name) values (%1, 'name %1')").arg(i);
}

// The shared forms with a history of the figure's own, docked on the right when shown.
std::unique_ptr<TFrmSQLStatementsHistory> NewHistory(bool shown)
{
    bench::SharedSQLWindow();
    auto h = std::make_unique<TFrmSQLStatementsHistory>();
    bench::WaitFor([&] { return !h->LoadRunning(); });
    h->MT_SQLStatements->EmptyTable();
    if (shown) {
        FrmMain->addDockWidget(Qt::RightDockWidgetArea, h.get());
        h->show();
        QCoreApplication::processEvents();
    }
    return h;
}

// The client work of each statement: its row before the call, its kind and time after it.
// The event loop runs between statements as it does while a script runs.
void Record(bool shown)
{
    auto h = NewHistory(shown);
    QElapsedTimer t;
    double firstMs = 0, lastMs = 0;
    for (int i = 0; i < kRecorded; ++i) {
        if (i == 0 || i == kRecorded - kSlice) t.start();
        const int id = h->AddSQLToHistory(Statement(i), QStringLiteral("SCOTT"), QStringLiteral("bench"));
        h->UpdateSQLHistoryStatement(id, 2);
        if (i % 100 == 99) QCoreApplication::processEvents();
        if (i == kSlice - 1) firstMs = double(t.nsecsElapsed()) / 1e6;
        if (i == kRecorded - 1) lastMs = double(t.nsecsElapsed()) / 1e6;
    }
    Check(h->MT_SQLStatements->RecordCount() == kRecorded, "every statement recorded");
    bench::ReportNote(QStringLiteral("%1 ms a statement over the first 10,000, %2 ms over the last 10,000 (goal < 0.05)")
                          .arg(firstMs / kSlice, 0, 'f', 4)
                          .arg(lastMs / kSlice, 0, 'f', 4));
    bSQLHistoryChanged = false;
}

// Peer: the same texts kept newest first in a list with a hash of the held ones.
void RecordPeer()
{
    QStringList texts;
    QHash<QString, int> held;
    for (int i = 0; i < kRecorded; ++i) {
        const QString s = Statement(i);
        texts.prepend(s);
        ++held[s.toCaseFolded()];
    }
    bench::Keep(texts.size() + held.size());
}

// A statement of 64,000 characters over many lines.
QString LongStatement(int i)
{
    QString s = QStringLiteral("select %1 as id,\r\n").arg(i);
    const QString line = QStringLiteral("       'a column of a long statement with   some text' as c,\r\n");
    while (s.size() + line.size() < kLongChars - 12) s += line;
    s += QStringLiteral("1 from dual");
    return s.leftJustified(kLongChars, u' ');
}

double GSaveMs = 0;

// The file of 300 long statements, written by the save at exit (timed: the figure's note).
void WriteLongHistory()
{
    auto h = NewHistory(false);
    for (int i = 0; i < kLongRows; ++i)
        h->UpdateSQLHistoryStatement(h->AddSQLToHistory(LongStatement(i), QStringLiteral("SCOTT"), QString()), 1);
    QElapsedTimer t;
    t.start();
    h->SaveHistory();
    GSaveMs = double(t.nsecsElapsed()) / 1e6;
}

void LoadLongHistory()
{
    double loadMs = 0;
    std::unique_ptr<TFrmSQLStatementsHistory> h;
    const double stall = bench::LongestStallMs([&] {
        QElapsedTimer t;
        t.start();
        h = std::make_unique<TFrmSQLStatementsHistory>();
        bench::WaitFor([&] { return !h->LoadRunning(); });
        loadMs = double(t.nsecsElapsed()) / 1e6;
    });
    Check(h->MT_SQLStatements->RecordCount() == kLongRows, "300 rows loaded");
    bench::ReportNote(QStringLiteral("loaded in %1 ms, longest stall %2 ms (goal < 50); save at exit %3 ms (goal < 500), file %4 MB")
                          .arg(loadMs, 0, 'f', 1)
                          .arg(stall, 0, 'f', 1)
                          .arg(GSaveMs, 0, 'f', 1)
                          .arg(double(QFileInfo(TFrmSQLStatementsHistory::GetXMLFileName()).size()) / 1e6, 0, 'f', 1));
    bSQLHistoryChanged = false;
}

// Peer: the file's bytes read and parsed as UTF-8.
void ReadFilePeer()
{
    QFile f(TFrmSQLStatementsHistory::GetXMLFileName());
    if (!f.open(QIODevice::ReadOnly)) return;
    bench::Keep(QString::fromUtf8(f.readAll()).size());
}

// The search box over 10,000 rows, typed one key at a time: the slowest key.
void Search()
{
    auto h = NewHistory(true);
    for (int i = 0; i < kSearchRows; ++i)
        h->AddSQLToHistory(i % 2 ? Statement(i) : QStringLiteral("select %1 from dual").arg(i), QStringLiteral("SCOTT"), QString());
    QCoreApplication::processEvents();
    const QString typed = QStringLiteral("values (12");
    double slowest = 0;
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        QElapsedTimer t;
        t.start();
        h->EditSearch->setText(typed.left(n));
        QCoreApplication::processEvents();
        slowest = std::max(slowest, double(t.nsecsElapsed()) / 1e6);
    }
    Check(h->MT_SQLStatements->RecordCount() > 0, "rows found");
    for (qsizetype n = typed.size() - 1; n >= 0; --n) {
        QElapsedTimer t;
        t.start();
        h->EditSearch->setText(typed.left(n));
        QCoreApplication::processEvents();
        slowest = std::max(slowest, double(t.nsecsElapsed()) / 1e6);
    }
    bench::ReportNote(QStringLiteral("slowest key %1 ms (goal < 50)").arg(slowest, 0, 'f', 1));
    bSQLHistoryChanged = false;
}

// Peer: the same filtering of a string list.
void SearchPeer()
{
    QStringList rows;
    for (int i = 0; i < kSearchRows; ++i) rows << (i % 2 ? Statement(i) : QStringLiteral("select %1 from dual").arg(i));
    const QString typed = QStringLiteral("values (12");
    qsizetype kept = 0;
    for (qsizetype n = 1; n <= typed.size(); ++n)
        for (const QString& r : rows) kept += r.contains(typed.left(n), Qt::CaseInsensitive);
    bench::Keep(kept);
}

// "Bind params" with 1,000 parameters: from the call until the values are in the query
// (OK pressed as soon as the dialog shows), twice: the second time with the values of the
// first remembered.
void BindDialog()
{
    bench::SharedSQLWindow();
    TFrmQuerySelectResult page(nullptr, tqsrSelect);
    QString sql = QStringLiteral("select ");
    for (int i = 0; i < kParams; ++i) sql += QStringLiteral(":p%1, ").arg(i);
    sql += QStringLiteral("1 from dual");
    dac::TOraQuery* q = page.ACustomSmartQuery;
    q->SetSQL(sql);
    Check(q->ParamCount() == kParams, "1,000 parameters");
    double ms[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        for (int i = 0; i < kParams; ++i) q->Params().Items(i)->SetAsString(QString::number(i * 7 + run));
        QTimer::singleShot(0, [] {
            if (FrmBindVariables) FrmBindVariables->btnOK->click();
        });
        QElapsedTimer t;
        t.start();
        const int result = UFrmBindVariables::BindVariables(&page);
        ms[run] = double(t.nsecsElapsed()) / 1e6;
        Check(result == 1, "OK");
    }
    Check(q->Params().Items(5)->AsString() == QStringLiteral("36"), "the values applied");
    bench::ReportNote(QStringLiteral("opened and applied in %1 ms, again with the values remembered %2 ms (goal < 300)")
                          .arg(ms[0], 0, 'f', 1)
                          .arg(ms[1], 0, 'f', 1));
}

// Peer: the same values put into the query's parameters directly.
void BindPeer()
{
    TFrmQuerySelectResult page(nullptr, tqsrSelect);
    QString sql = QStringLiteral("select ");
    for (int i = 0; i < kParams; ++i) sql += QStringLiteral(":p%1, ").arg(i);
    page.ACustomSmartQuery->SetSQL(sql + QStringLiteral("1 from dual"));
    for (int i = 0; i < kParams; ++i) page.ACustomSmartQuery->Params().Items(i)->SetAsString(QString::number(i));
}

const bench::TRegister rRecordHidden("statement history: 100,000 statements of one script recorded, history hidden (peer: a list and a hash)",
                                     [] { Record(false); }, RecordPeer);
const bench::TRegister rRecordShown("statement history: 100,000 statements of one script recorded, history shown (peer: a list and a hash)",
                                    [] { Record(true); }, RecordPeer);
const bench::TRegister rLoad("statement history: 300 statements of 64,000 characters loaded at start (peer: the file read as UTF-8)",
                             LoadLongHistory, ReadFilePeer, WriteLongHistory);
const bench::TRegister rSearch("statement history: the search box over 10,000 rows, a key at a time (peer: a string list filtered)",
                               Search, SearchPeer);
const bench::TRegister rBind("bind dialog: 1,000 parameters opened and applied (peer: the values set directly)",
                             BindDialog, BindPeer);

} // namespace
