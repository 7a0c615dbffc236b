#pragma once
// What the SQL-window figures share: the shared forms on a named stand-in server
// with one SQL window on a session of its own, and the longest stall of the event loop.

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "sqlwindows/UFrmSQLStatementsHistory.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/ShellForms.h"

namespace bench {

// Waits in the event loop as a user's window does. processEvents with a time returns at once when
// nothing is posted, so looping on it spun the thread: it took a processor from the threads doing
// the work waited for. The tick sees a condition set without an event within a millisecond.
inline void WaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer limit(30000);
    QTimer tick;
    tick.start(1);
    while (!condition() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The stand-in server of the SQL-window figures.
inline const QString& SQLWindowServerName()
{
    static const QString name = QStringLiteral("bench_sqlwindow");
    return name;
}

// The shared forms (global, so made once for all figures) logged on to that
// server, with one SQL window on a session of its own. Each figure makes its
// own tables on the main session.
inline TFrmSQLWindow* SharedSQLWindow()
{
    static TFrmSQLWindow* window = [] {
        static QTemporaryDir folder;
        static auto server = testsupport::CreateShellForms(SQLWindowServerName(), folder.path());
        FrmSQLStatementsHistory = new TFrmSQLStatementsHistory();
        Prefs().Set(Pref::RBMultiSession, true);
        FrmMain->show();
        DM->OraSessionMain->Connect();
        WaitFor([] { return !DM->BackgroundLoadRunning(); });
        FrmMain->NewSQLWindowAction->trigger();
        QMdiSubWindow* sub = FrmMain->MdiArea()->subWindowList().value(0);
        auto* w = qobject_cast<TFrmSQLWindow*>(sub->widget());
        FrmMain->MdiArea()->setActiveSubWindow(sub);
        WaitFor([w] { return !w->SessionConnectRunning(); });
        return w;
    }();
    // Figures drive it through the main window's commands, which act on the active window; an
    // earlier figure may have left another window in front.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
        sub->mdiArea()->setActiveSubWindow(sub);
    return window;
}

// The shared SQL window steps out of the MDI area while a figure owns the area (Close All and
// the like leave it), and comes back shown and active: later figures drive it through the main
// window's commands, which act on the active window.
struct TAside {
    QMdiSubWindow* Sub;
    TAside() : Sub(qobject_cast<QMdiSubWindow*>(SharedSQLWindow()->parentWidget()))
    {
        FrmMain->MdiArea()->removeSubWindow(Sub);
    }
    ~TAside()
    {
        FrmMain->MdiArea()->addSubWindow(Sub);
        Sub->show();
        FrmMain->MdiArea()->setActiveSubWindow(Sub);
    }
};

// The longest gap between the ticks of a 1 ms timer while `work` runs in this event loop.
inline double LongestStallMs(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    work();
    return double(longest) / 1e6;
}

} // namespace bench
