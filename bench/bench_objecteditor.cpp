// The object editor: Apply of a script of 2,000 statements (against the same statements run by
// TOraScript directly on the same session), a load of 5 s waited for (the process's CPU time
// while it waits, against an event loop waiting 5 s on a timer), and FindSameObjectWindow among
// 100 editors (against a walk of the same windows comparing their titles).

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSemaphore>
#include <QTimer>

#include <sys/resource.h>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UObjectsOperations.h"
#include "editors/TestViewEditor.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraScript.h"

namespace {

constexpr int kStatements = 2000;
constexpr int kWindows = 100;
constexpr int kLookups = 1000;

QString ScriptText()
{
    QString s;
    for (int i = 1; i <= kStatements; ++i) s += QStringLiteral("insert into bench_oe values (%1);\n").arg(i);
    return s;
}

testsupport::TTestViewEditor* Editor()
{
    static testsupport::TTestViewEditor* e = [] {
        bench::SharedSQLWindow();
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table bench_oe (id number)"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("create view bench_oev as select id from bench_oe"));
        UObjectEditors::RegisterEditorClass(igView, [](QWidget* owner, const QString& caption) {
            return new testsupport::TTestViewEditor(owner, caption);
        });
        auto* w = static_cast<testsupport::TTestViewEditor*>(UObjectEditors::OpenObjectEditor(
            igView, DM->User, QStringLiteral("BENCH_OEV"), QString(), false, false, QString()));
        bench::WaitFor([w] { return w->bLoadDataComplete; });
        w->bSQLModeClick();
        return w;
    }();
    return e;
}

double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

const bench::TRegister rApply(
    "object editor: Apply of a script of 2,000 statements (vs TOraScript running them directly)",
    [] {
        testsupport::TTestViewEditor* e = Editor();
        e->bApplyClick();
        bench::ReportNote(QStringLiteral("applied: %1").arg(e->ApplySucceeded() ? QStringLiteral("yes") : QStringLiteral("no")));
    },
    [] {
        dac::TOraScript script;
        script.SetSession(Editor()->EditorSession());
        script.SetAutoCommit(false);
        script.SetSQL(ScriptText());
        script.Execute();
    },
    [] { Editor()->SMSQLWin->SetText(ScriptText()); },
    [] {
        // The rows stay uncommitted on the editor's session (Apply commits nothing).
        testsupport::TTestViewEditor* e = Editor();
        bench::WaitFor([e] { return e->bLoadDataComplete; });
        e->EditorSession()->Rollback();
        if (!e->bSQLCodeMode) e->bSQLModeClick();
    });

const bench::TRegister rWait(
    "object editor: a load of 5 s waited for, CPU time of the wait (vs an event loop waiting 5 s on a timer)",
    [] {
        testsupport::TTestViewEditor* e = Editor();
        auto hold = std::make_shared<QSemaphore>();
        e->Hold = hold;
        e->LoadData(false);
        QTimer::singleShot(5000, [hold] { hold->release(); });
        const double cpu = CpuMs();
        e->WaitForLoadData();
        const double used = CpuMs() - cpu;
        e->Hold.reset();
        bench::ReportNote(QStringLiteral("CPU during the wait: %1 ms").arg(used, 0, 'f', 1));
    },
    [] {
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    });

const bench::TRegister rFind(
    "object editor: FindSameObjectWindow among 100 editors, 1,000 look-ups (vs a walk comparing window titles)",
    [] {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kLookups; ++i)
            bench::Keep(UObjectsOperations::FindSameObjectWindow(QStringLiteral("SCOTT"), QStringLiteral("V%1").arg(kWindows - 1),
                                                                 QString(), igView)
                            ? 1 : 0);
        bench::ReportNote(QStringLiteral("%1 us a look-up").arg(double(clock.nsecsElapsed()) / 1000.0 / kLookups, 0, 'f', 2));
    },
    [] {
        const QString title = QStringLiteral("Edit view V%1").arg(kWindows - 1);
        for (int i = 0; i < kLookups; ++i) {
            QMdiSubWindow* found = nullptr;
            for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList())
                if (sub->widget() && sub->widget()->windowTitle() == title) {
                    found = sub;
                    break;
                }
            if (found) FrmMain->MdiArea()->setActiveSubWindow(found);
            bench::Keep(found ? 1 : 0);
        }
    },
    [] {
        bench::SharedSQLWindow();
        for (int i = 0; i < kWindows; ++i) {
            auto* e = new testsupport::TTestViewEditor(FrmMain, QString());
            e->ft = igView;
            e->ObjectOwner = e->ObjectOwnerLD = QStringLiteral("SCOTT");
            e->ObjectName = e->ObjectNameLD = QStringLiteral("V%1").arg(i);
            e->setWindowTitle(QStringLiteral("Edit view V%1").arg(i));
        }
    },
    [] {
        for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList())
            if (auto* e = qobject_cast<TFrmTemplateObjectEditor*>(sub->widget()); e && e != Editor()) {
                e->HasCloseQuery = false;
                delete sub;
            }
    });

} // namespace
