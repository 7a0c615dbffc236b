// The test window: scanning a 5,000-line script for its 500 variables and binding them with
// substitutions (against grep listing and sed replacing the same names in the same file), the
// longest stall of the event loop while a block is held 10 s and the time from the call's end to
// idle after a Break (against the loop waiting for a 10 s process), and 20 IN/OUT strings of
// the largest size bound and run (memory reported, against the same call without them).

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include "Bench.h"
#include "BenchTestWindow.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "plsql/UFrmTestWindow.h"

namespace {

constexpr int kLines = 5000;
constexpr int kVariables = 500;

// A block of 5,000 lines naming :v000 .. :v499 ten times each; every tenth is a substitution.
QString ScriptText()
{
    QString s = QStringLiteral("begin\n");
    for (int i = 0; i < kLines - 2; ++i) s += QStringLiteral("  :v%1 := :v%1 || 'x';\n").arg(i % kVariables, 3, 10, QLatin1Char('0'));
    return s + QStringLiteral("end;\n");
}

TFrmTestWindow* Window()
{
    static TFrmTestWindow* w = bench::NewConnectedTestWindow();
    return w;
}

QString ScriptFile()
{
    static const QString path = [] {
        const QString p = bench::TempPath("testwindow_script.sql");
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(ScriptText().toUtf8());
        return p;
    }();
    return path;
}

void FillVariables(TFrmTestWindow* w)
{
    db::TMemTableEh* t = w->MT_Params;
    t->EmptyTable();
    t->DisableControls();
    for (int i = 0; i < kVariables; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("Variable"))->SetAsString(QStringLiteral("v%1").arg(i, 3, 10, QLatin1Char('0')));
        t->FieldByName(QStringLiteral("Type"))->SetAsInteger(i % 10 == 0 ? 5 : 3);
        t->FieldByName(QStringLiteral("Value"))->SetAsString(i % 10 == 0 ? QStringLiteral("l_%1").arg(i) : QStringLiteral("abc"));
        t->Post();
    }
    t->EnableControls();
}

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

const bench::TRegister rScan(
    "test window: a 5,000-line script scanned for its 500 variables (vs grep listing the names)",
    [] {
        TFrmTestWindow* w = Window();
        w->MT_Params->EmptyTable();
        w->ScanTestScriptVariables();
        bench::Keep(w->MT_Params->RecordCount());
    },
    [] { bench::RunPeer(QStringLiteral("grep"), {QStringLiteral("-oE"), QStringLiteral(":v[0-9]+"), ScriptFile()}); },
    [] {
        Window()->SMSQLWin->SetText(ScriptText());
        ScriptFile();
    });

const bench::TRegister rBind(
    "test window: 500 variables bound, 50 of them substituted, into a 5,000-line script (vs sed replacing 50 names)",
    [] {
        TFrmTestWindow* w = Window();
        w->OraTestScript->SetSQL(ScriptText());
        w->SetTestScriptVariables();
        bench::Keep(w->OraTestScript->ParamCount());
    },
    [] {
        QStringList args;
        for (int i = 0; i < kVariables; i += 10)
            args << QStringLiteral("-e") << QStringLiteral("s/:v%1\\b/l_%2/g").arg(i, 3, 10, QLatin1Char('0')).arg(i);
        bench::RunPeer(QStringLiteral("sed"), args << ScriptFile());
    },
    [] {
        Window()->SMSQLWin->SetText(ScriptText());
        FillVariables(Window());
        ScriptFile();
    });

const bench::TRegister rHeld(
    "test window: the longest stall of the event loop while a block is held 10 s, then Break (vs the loop waiting for a 10 s process)",
    [] {
        TFrmTestWindow* w = Window();
        w->MT_Params->EmptyTable();
        w->SMSQLWin->SetText(QStringLiteral("begin :held := 'x'; end;"));
        auto latch = Server()->BlockNextCall(QStringLiteral(":held := 'x'"), 20000);
        QElapsedTimer sinceBreak;
        QTimer breaker;
        breaker.setSingleShot(true);
        QObject::connect(&breaker, &QTimer::timeout, [w, &sinceBreak] {
            sinceBreak.start();
            w->BreakSQL();
        });
        const double stall = bench::LongestStallMs([&] {
            breaker.start(10000);
            w->RunCommand(&TFrmMDIChild::ExecuteSQL);
        });
        bench::ReportNote(QStringLiteral("longest stall %1 ms; Break to idle %2 ms; %3")
                              .arg(stall, 0, 'f', 1)
                              .arg(sinceBreak.isValid() ? sinceBreak.elapsed() : -1)
                              .arg(w->StatusText()));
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
    [] { Window(); });

const bench::TRegister rLarge(
    "test window: 20 IN/OUT strings of 16777216 bytes bound and run (vs the block without them)",
    [] {
        TFrmTestWindow* w = Window();
        db::TMemTableEh* t = w->MT_Params;
        t->EmptyTable();
        QString block = QStringLiteral("begin\n");
        for (int i = 0; i < 20; ++i) {
            t->Append();
            t->FieldByName(QStringLiteral("Variable"))->SetAsString(QStringLiteral("s%1").arg(i));
            t->FieldByName(QStringLiteral("Type"))->SetAsInteger(3);
            t->FieldByName(QStringLiteral("Value"))->SetAsString(QStringLiteral("value %1").arg(i));
            t->Post();
            block += QStringLiteral("  :s%1 := upper(:s%1);\n").arg(i);
        }
        w->SMSQLWin->SetText(block + QStringLiteral("end;"));
        w->RunCommand(&TFrmMDIChild::ExecuteSQL);
        bench::ReportNote(w->StatusText());
    },
    [] {
        TFrmTestWindow* w = Window();
        w->MT_Params->EmptyTable();
        w->SMSQLWin->SetText(QStringLiteral("begin null; end;"));
        w->RunCommand(&TFrmMDIChild::ExecuteSQL);
    },
    [] { Window(); });

} // namespace
