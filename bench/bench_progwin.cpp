// The program window: a package of 50,000 lines a part opened through Q_PackageScripts
// (time to a usable window, against sqlite3 reading the same lines), the check for changes
// by others on such texts (MergeCode, against python3 normalising three such texts), a
// compile held 10 s on the stand-in's latch (the longest stall of the event loop, against
// the loop waiting for a process of 10 s), and 1,000 error rows in the grid with fitted
// columns (against a QTableWidget of the same rows fitted to its contents).

#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTableWidget>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UPreferences.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "plsql/UFrmProcWindow.h"

namespace {

constexpr int kLines = 50000;
constexpr int kErrorRows = 1000;

QString SpecText()
{
    QString s = QStringLiteral("create or replace package big is\n");
    for (int i = 1; i <= kLines - 2; ++i) s += QStringLiteral("  v_%1 number := %1;\n").arg(i, 5, 10, QLatin1Char('0'));
    return s + QStringLiteral("end big;\n");
}

QString BodyText()
{
    QString s = QStringLiteral("create or replace package body big is\n");
    for (int i = 1; i <= (kLines - 2) / 4; ++i)
        s += QStringLiteral("  procedure p_%1 is\n  begin\n    v_%1 := v_%1 + 1;\n  end;\n").arg(i, 5, 10, QLatin1Char('0'));
    return s + QStringLiteral("end big;\n");
}

void MakePackage()
{
    static bool made = false;
    if (made) return;
    bench::SharedSQLWindow();
    DM->OraSessionMain->ExecSQL(SpecText());
    DM->OraSessionMain->ExecSQL(BodyText());
    made = true;
}

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

TFrmProcWindow* OpenBig()
{
    return UFrmProcWindow::OpenScriptEditor(igPackage, DM->User, QStringLiteral("BIG"), QString(), QString(), false, false, -1, false);
}

void Close(TFrmProcWindow* w)
{
    w->SetNeedSave(false);
    w->close();
    QCoreApplication::processEvents();
}

const bench::TRegister rOpen(
    "program window: a package of 2 x 50,000 lines opened to a usable window (vs sqlite3 reading the same lines)",
    [] {
        bench::TAside aside;
        Server()->ClearLog();
        TFrmProcWindow* w = OpenBig();
        int fetches = 0;
        for (const auto& e : Server()->Log())
            if (e.Kind == QLatin1String("fetch")) ++fetches;
        bench::ReportNote(QStringLiteral("%1 + %2 lines, %3 fetch round trips")
                              .arg(w->SynMemo1->LinesCount())
                              .arg(w->SynMemo2->LinesCount())
                              .arg(fetches));
        Close(w);
    },
    [] {
        static const QString db = [] {
            const QString path = bench::TempPath("progwin_source.db");
            QFile::remove(path);
            bench::RunPeer(QStringLiteral("sqlite3"),
                           {path, QStringLiteral("create table src (name, type, line, text);"
                                                 "with recursive r(n) as (select 1 union all select n + 1 from r where n < %1)"
                                                 " insert into src select 'BIG', case when n <= %2 then 'PACKAGE' else 'PACKAGE BODY' end,"
                                                 " n, '  v_' || n || ' number := ' || n || ';' from r;")
                                      .arg(2 * kLines)
                                      .arg(kLines)});
            return path;
        }();
        bench::RunPeer(QStringLiteral("sqlite3"), {db, QStringLiteral("select text from src where name = 'BIG' order by type, line;")});
    },
    MakePackage);

// The window of the merge figure, opened and edited untimed.
TFrmProcWindow*& MergeWindow()
{
    static TFrmProcWindow* w = nullptr;
    return w;
}

const bench::TRegister rMerge(
    "program window: MergeCode on a package of 2 x 50,000 lines, edited (vs python3 normalising three such texts)",
    [] {
        TFrmProcWindow* w = MergeWindow();
        QElapsedTimer t;
        t.start();
        const bool go = w->MergeCode();
        const qint64 all = t.nsecsElapsed();
        // The comparison alone (the rest is reading the database's text again).
        t.restart();
        const auto need = TFrmProcWindow::MergeNeed(w->SourceCode2, w->SourceCode2, w->SynMemo2->Text(), true);
        bench::ReportNote(QStringLiteral("whole %1 ms; comparison of one tab %2 ms; %3")
                              .arg(all / 1e6, 0, 'f', 1)
                              .arg(t.nsecsElapsed() / 1e6, 0, 'f', 1)
                              .arg(go && need == TFrmProcWindow::mnShowChanges ? QStringLiteral("as expected")
                                                                              : QStringLiteral("UNEXPECTED")));
    },
    [] {
        static const QString file = [] {
            const QString path = bench::TempPath("progwin_body.sql");
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(BodyText().toUtf8());
            return path;
        }();
        bench::RunPeer(QStringLiteral("python3"),
                       {QStringLiteral("-c"),
                        QStringLiteral("import sys\n"
                                       "def prep(s):\n"
                                       "    s = s.strip()\n"
                                       "    i = s.find('\\n')\n"
                                       "    s = s[i + 1:] if i >= 0 else ''\n"
                                       "    return s.replace('\\r', '').replace('\\n', '').strip()\n"
                                       "t = [open(sys.argv[1]).read() for _ in range(3)]\n"
                                       "print(len({prep(x) for x in t}))\n"),
                        file});
    },
    [] {
        MakePackage();
        if (MergeWindow()) return;
        MergeWindow() = OpenBig();
        MergeWindow()->SynMemo2->insertAt(QStringLiteral("-- edited\n"), 1, 0);
        MergeWindow()->SetNeedSave(false);
    });

const bench::TRegister rHeld(
    "program window: the longest stall of the event loop while a compile is held 10 s (vs the loop waiting for a 10 s process)",
    [] {
        bench::TAside aside;
        TFrmProcWindow* w = UFrmProcWindow::OpenScriptEditor(igUnknown, QString(), QString(), QString(), QString(), true, false, -1, false);
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        w->SynMemo1->SetText(QStringLiteral("create or replace procedure held is begin null; end;"));
        auto latch = Server()->BlockNextCall(QStringLiteral("create or replace procedure held"), 20000);
        QTimer release;
        release.setSingleShot(true);
        QObject::connect(&release, &QTimer::timeout, [latch] { latch->Release(); });
        const double stall = bench::LongestStallMs([&] {
            release.start(10000);
            FrmMain->actExecute->trigger();
        });
        bench::ReportNote(QStringLiteral("longest stall %1 ms; %2").arg(stall, 0, 'f', 1).arg(w->StatusText()));
        Close(w);
    },
    [] {
        const double stall = bench::LongestStallMs([] {
            QProcess p;
            QEventLoop loop;
            QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
            p.start(QStringLiteral("sleep"), {QStringLiteral("10")});
            loop.exec();
        });
        Q_UNUSED(stall);
    },
    MakePackage);

const bench::TRegister rErrors(
    "program window: 1,000 error rows into the grid with its columns fitted (vs a QTableWidget fitted to its contents)",
    [] {
        bench::TAside aside;
        static TFrmProcWindow* w = [] {
            auto* win = UFrmProcWindow::OpenScriptEditor(igUnknown, QString(), QString(), QString(), QString(), true, false, -1, false);
            return win;
        }();
        w->MT_Err1->EmptyTable();
        for (int i = 1; i <= kErrorRows; ++i)
            w->MT_Err1->AppendRecord({QStringLiteral("ERROR"), i, i % 80 + 1,
                                      QStringLiteral("PLS-00201: identifier 'V_%1' must be declared").arg(i)});
        w->MT_Err1->First();
        w->DBGridErr1->setVisible(true);
        w->DBGridErr1->OptimizeAllColsWidth();
        QCoreApplication::processEvents();
    },
    [] {
        static QTableWidget* t = [] {
            auto* table = new QTableWidget;
            table->resize(965, 200);
            table->show();
            return table;
        }();
        t->clear();
        t->setColumnCount(4);
        t->setRowCount(kErrorRows);
        for (int i = 1; i <= kErrorRows; ++i) {
            t->setItem(i - 1, 0, new QTableWidgetItem(QStringLiteral("ERROR")));
            t->setItem(i - 1, 1, new QTableWidgetItem(QString::number(i)));
            t->setItem(i - 1, 2, new QTableWidgetItem(QString::number(i % 80 + 1)));
            t->setItem(i - 1, 3, new QTableWidgetItem(QStringLiteral("PLS-00201: identifier 'V_%1' must be declared").arg(i)));
        }
        t->resizeColumnsToContents();
        QCoreApplication::processEvents();
    },
    [] { bench::SharedSQLWindow(); });

} // namespace
