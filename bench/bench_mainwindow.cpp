// The main window with 100 document windows open: activating one (the commands follow it, the
// window list moves its highlight) and Close All, against the same work of a bare MDI area whose
// windows carry nothing.

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "framework/UFrmWindowList.h"

namespace {

constexpr int kWindows = 100;
constexpr int kActivations = 1000;

// A document window that connects no session, as a program window.
class TBenchWindow : public TFrmMDIChild {
public:
    explicit TBenchWindow(int n) : TFrmMDIChild(FrmMain)
    {
        sWindowCaptionFull = QStringLiteral("Window - ");
        sWindowCaptionShort = QStringLiteral("W - ");
        FormCreate();
        SetPanelCaption(QStringLiteral("text %1").arg(n), false);
    }
    QString WindowClassName() const override { return QStringLiteral("TFrmProcWindow"); }
};

using bench::TAside;

void OpenWindows()
{
    for (int i = 0; i < kWindows; ++i) new TBenchWindow(i);
    QCoreApplication::processEvents();
}

// The bare area of the peer, in a window of its own.
QMdiArea& PeerArea()
{
    static QMdiArea* area = [] {
        auto* a = new QMdiArea;
        a->resize(1024, 700);
        a->show();
        return a;
    }();
    return *area;
}

void PeerOpen()
{
    for (int i = 0; i < kWindows; ++i) {
        auto* w = new QWidget;
        w->setWindowTitle(QStringLiteral("Window %1").arg(i));
        QMdiSubWindow* sub = PeerArea().addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    }
    QCoreApplication::processEvents();
}

// The activations themselves (what the window does when it becomes active); the painting that
// follows each, the same for both, runs untimed.
double Activate(QMdiArea* area)
{
    const QList<QMdiSubWindow*> subs = area->subWindowList();
    QElapsedTimer t;
    qint64 ns = 0;
    for (int i = 0; i < kActivations; ++i) {
        t.start();
        area->setActiveSubWindow(subs[(i * 37) % subs.size()]);
        ns += t.nsecsElapsed();
        QCoreApplication::processEvents();
    }
    return double(ns) / 1e6;
}

void ActivateOurs()
{
    TAside aside;
    OpenWindows();
    const double ms = Activate(FrmMain->MdiArea());
    static double peerMs = 0;
    PeerOpen();
    peerMs = Activate(&PeerArea());
    PeerArea().closeAllSubWindows();
    QCoreApplication::processEvents();
    bench::ReportTime(ms, peerMs);
    bench::ReportNote(QStringLiteral("%1 ms per activation (bare area %2 ms)")
                          .arg(ms / kActivations, 0, 'f', 3)
                          .arg(peerMs / kActivations, 0, 'f', 3));
    for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList()) delete sub;
}

void CloseAllOurs()
{
    TAside aside;
    OpenWindows();
    QElapsedTimer t;
    t.start();
    const double stall = bench::LongestStallMs([] { FrmMain->CloseAllAction->trigger(); });
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const int left = FrmMain->MdiArea()->subWindowList().size();
    PeerOpen();
    QElapsedTimer p;
    p.start();
    PeerArea().closeAllSubWindows();
    QCoreApplication::processEvents();
    bench::ReportTime(ms, double(p.nsecsElapsed()) / 1e6);
    bench::ReportNote(QStringLiteral("longest stall %1 ms; %2 windows left").arg(stall, 0, 'f', 1).arg(left));
}

void Nothing() {}

const bench::TRegister activate("Main window: activating one of 100 windows (commands, list highlight) x1000 vs. a bare MDI area",
                                ActivateOurs, Nothing);
const bench::TRegister closeAll("Main window: Close All of 100 unchanged windows vs. a bare MDI area closing all",
                                CloseAllOurs, Nothing);

} // namespace
