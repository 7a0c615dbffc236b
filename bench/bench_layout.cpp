// The main window's layout: restoring a saved layout of the five tool windows (the object
// browser and the Files panel as tabs, the window list below them, the connection list on the
// right, the statement history at the bottom) against QMainWindow::restoreState of five empty
// docks in the same places; and rebuilding the toolbar with every one of its toolbars after
// Apply against a panel of as many plain buttons placed left to right. Both put the window
// back as they found it, for the figures after them.

#include <QDockWidget>
#include <QFile>
#include <QFrame>
#include <QMainWindow>
#include <QToolButton>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "browser/UFrmObjects.h"
#include "core/UFrmConnList.h"
#include "framework/UFrmWindowList.h"
#include "shell/UFrmFiles.h"
#include "shell/UMainToolbar.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Layout

QList<QDockWidget*> Docks()
{
    return {FrmObjects, FrmFiles, FrmWindowList, FrmConnList, FrmSQLStatementsHistory};
}

// Where each dock was before the figure: in the main window or on its own, and shown or not.
struct TDockPlace {
    QDockWidget* Dock;
    QWidget* Parent;
    bool Docked;
    bool Hidden;
};

struct TLayoutFixture {
    QByteArray Before;
    QList<TDockPlace> Places;
    QStringList Files;
};

TLayoutFixture& LayoutFixture()
{
    static TLayoutFixture f;
    return f;
}

// Five docks in five places, the way a user leaves them and saves.
void Arrange(QMainWindow* w, const QList<QDockWidget*>& d)
{
    for (QDockWidget* dock : d) dock->setFloating(false);
    w->addDockWidget(Qt::LeftDockWidgetArea, d[0], Qt::Vertical);
    w->addDockWidget(Qt::LeftDockWidgetArea, d[1], Qt::Vertical);
    w->tabifyDockWidget(d[0], d[1]);
    w->addDockWidget(Qt::LeftDockWidgetArea, d[2], Qt::Vertical);
    w->addDockWidget(Qt::RightDockWidgetArea, d[3], Qt::Vertical);
    w->addDockWidget(Qt::BottomDockWidgetArea, d[4], Qt::Horizontal);
    for (QDockWidget* dock : d) dock->show();
    d[0]->raise();
}

void PrepareLayout()
{
    bench::SharedSQLWindow();
    if (!FrmObjects) FrmObjects = new TFrmObjects();
    if (!FrmFiles) FrmFiles = new TFrmFiles();
    if (!FrmConnList) FrmConnList = new TFrmConnList();
    TLayoutFixture& f = LayoutFixture();
    f.Before = FrmMain->saveState();
    f.Places.clear();
    for (QDockWidget* d : Docks())
        f.Places.append({d, d->parentWidget(), FrmMain->dockWidgetArea(d) != Qt::NoDockWidgetArea, d->isHidden()});
    f.Files = {TFrmMain::GetDockLayoutFileName(), TFrmMain::GetLayoutSetupFileName()};
    Arrange(FrmMain, Docks());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    FrmMain->NSaveLayoutClick();
}

// Both take their docks out of the window first, so that the restore has all of its work to do.
void RestoreLayout()
{
    for (QDockWidget* d : Docks()) FrmMain->removeDockWidget(d);
    FrmMain->LoadDockLayout();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    int shown = 0;
    for (QDockWidget* d : Docks()) shown += d->isVisible() && FrmMain->dockWidgetArea(d) != Qt::NoDockWidgetArea;
    bench::ReportNote(QStringLiteral("%1 docks shown").arg(shown));
}

void FinishLayout()
{
    TLayoutFixture& f = LayoutFixture();
    FrmMain->restoreState(f.Before);
    for (const TDockPlace& p : f.Places) {
        if (!p.Docked) {
            FrmMain->removeDockWidget(p.Dock);
            p.Dock->setParent(p.Parent);
        }
        p.Dock->setHidden(p.Hidden);
    }
    // A start-up figure after this one starts the program on the same settings folder.
    for (const QString& file : f.Files) QFile::remove(file);
}

// The peer: five empty docks of a plain main window, restored to the same places.
struct TPeerLayout {
    QMainWindow Window;
    QList<QDockWidget*> Docks;
    QByteArray State;
    TPeerLayout()
    {
        for (int i = 0; i < 5; ++i) {
            auto* d = new QDockWidget(QStringLiteral("Dock %1").arg(i), &Window);
            d->setObjectName(QStringLiteral("Dock%1").arg(i));
            d->setWidget(new QWidget(d));
            Docks << d;
        }
        Window.setCentralWidget(new QWidget(&Window));
        Window.resize(1024, 700);
        Window.show();
        Arrange(&Window, Docks);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        State = Window.saveState();
    }
};

void PeerRestore()
{
    static TPeerLayout* peer = new TPeerLayout();
    for (QDockWidget* d : peer->Docks) peer->Window.removeDockWidget(d);
    peer->Window.restoreState(peer->State);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

const bench::TRegister layout("Main window: restore a saved layout of five docks vs QMainWindow::restoreState of five empty docks",
                              RestoreLayout, PeerRestore, PrepareLayout, FinishLayout);

// ---------------------------------------------------------------------------------------------
// Toolbar

QWidget* Panel()
{
    return FrmMain->findChild<QWidget*>(QStringLiteral("PanelMainMenu"));
}

// Every toolbar of the panel in its order, a separator after every fifth.
QStringList AllToolbars()
{
    QStringList names;
    for (QObject* o : Panel()->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->objectName() == UMainToolbar::kSeparatorLineName || w->objectName() == UMainToolbar::kSeparatorHolderName)
            continue;
        names << w->objectName();
        if (names.size() % 6 == 5) names << UMainToolbar::kSeparatorName;
    }
    return names;
}

void RebuildToolbar()
{
    const QStringList names = AllToolbars();
    UMainToolbar::ShowMainToolbarButtons(names);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const qsizetype lines = Panel()->findChildren<QWidget*>(UMainToolbar::kSeparatorLineName).size();
    bench::ReportNote(QStringLiteral("%1 toolbars, %2 separator lines (%3 in the layout)")
                          .arg(names.size() - names.count(UMainToolbar::kSeparatorName))
                          .arg(lines)
                          .arg(names.count(UMainToolbar::kSeparatorName)));
}

// The peer: as many plain buttons on a panel, hidden, then shown in order with new separator
// lines between them and placed left to right (the old lines deleted first).
void PeerToolbar()
{
    static QWidget* panel = [] {
        auto* p = new QWidget;
        p->resize(1024, 80);
        for (int i = 0; i < 43; ++i) new QToolButton(p);
        p->show();
        return p;
    }();
    for (QFrame* line : panel->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) delete line;
    QList<QWidget*> order;
    for (QToolButton* b : panel->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        b->hide();
        order << b;
        if (order.size() % 6 == 5) {
            auto* line = new QFrame(panel);
            line->setFrameShape(QFrame::VLine);
            order << line;
        }
    }
    int x = 0, y = 0;
    for (QWidget* w : order) {
        const int width = qobject_cast<QFrame*>(w) ? 8 : 26;
        if (x + width > panel->width()) x = 0, y += 28;
        w->setGeometry(x, y, width, 26);
        w->show();
        x += width;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

const bench::TRegister toolbar(
    "Toolbar: rebuild with every toolbar after Apply vs hiding, showing and placing as many plain buttons", RebuildToolbar,
    PeerToolbar, [] { bench::SharedSQLWindow(); },
    [] { UMainToolbar::ShowMainToolbarButtons(UMainToolbar::ReadToolbarLayout()); });

// A layout of many separators shown again (Apply): the old lines go and as many new ones come.
constexpr int kManySeparators = 20000;

QStringList ManySeparators()
{
    QStringList names = {QStringLiteral("ToolBarNew")};
    for (int i = 0; i < kManySeparators; ++i) names << UMainToolbar::kSeparatorName;
    return names;
}

void ShowManySeparatorsAgain()
{
    static const QStringList names = ManySeparators();
    UMainToolbar::ShowMainToolbarButtons(names);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The peer: as many plain lines made on a widget of their own and dropped with it at once.
void PeerManyLines()
{
    static QWidget* panel = [] {
        auto* p = new QWidget;
        p->resize(1024, 80);
        p->show();
        return p;
    }();
    static QWidget* holder = nullptr;
    delete holder;
    holder = new QWidget(panel);
    int x = 0;
    for (int i = 0; i < kManySeparators; ++i) {
        auto* line = new QFrame(holder);
        line->setFrameShape(QFrame::VLine);
        line->setGeometry(x, 0, 3, 26);
        x = (x + 8) % 1024;
    }
    holder->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

const bench::TRegister manySeparators(
    "Toolbar: show a layout of 20,000 separators again vs making as many lines on a widget and dropping them at once",
    ShowManySeparatorsAgain, PeerManyLines,
    [] {
        bench::SharedSQLWindow();
        UMainToolbar::ShowMainToolbarButtons(ManySeparators());
    },
    [] { UMainToolbar::ShowMainToolbarButtons(UMainToolbar::ReadToolbarLayout()); });

} // namespace
