/*
 * Stacks one small panel per document window in a scroll area and turns mouse events on them into
 * activation, reordering and menus. No separate list of panels is kept: they are found among
 * FArea's children by type and name prefix, and their tops hold the order, so a drag only moves a
 * panel and LayoutPanels then squares the tops into even rows. One event filter serves the area
 * and the panels' widgets, climbs from the widget hit to its panel and calls the handlers; a left
 * press must set FMove before a release can reorder.
 */
#include "framework/UFrmWindowList.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>

#include <algorithm>

#include "core/UMainWindow.h"
#include "framework/UFrmMDIChild.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

TFrmWindowList* FrmWindowList = nullptr;

namespace {

constexpr int kPanelHeight = 22;
// A panel must carry this prefix in its object name before AddPanel runs, because Panels finds
// panels by it and LayoutPanels would leave a frame without it unplaced.
const QLatin1String kPanelPrefix("PanelWindow_");

bool IsWindowPanel(const QObject* o)
{
    return qobject_cast<const QFrame*>(o) && o->objectName().startsWith(kPanelPrefix);
}

QColor FaceColor()
{
    return vcl::ColorToQColor(vcl::clBtnFace);
}

} // namespace

namespace UFrmWindowList {

// Red sits in the low byte: 0x9999FF is red FF, green 99, blue 99. The names become the object
// names of the menu's colour items.
const TPanelColor PanelColors[11] = {
    {"ColorDefault1", "Default", vcl::clBtnFace},   {"ColorRed1", "Red", 0x9999FF},
    {"ColorPink1", "Pink", 0xCC99FF},               {"ColorOrange1", "Orange", 0x99CCFF},
    {"ColorYellow1", "Yellow", 0x99FFFF},           {"ColorGreen1", "Green", 0xCCFFCC},
    {"ColorAuqa1", "Aqua", 0xFFFFCC},               {"ColorBlue1", "Blue", 0xFFCC99},
    {"ColorDarkblue1", "Dark blue", 0xFF9999},      {"ColorPurple1", "Purple", 0xFF99CC},
    {"ColorGray1", "Gray", 0xDDDDDD},
};

// The nearest object whose name contains the prefix ends the climb; if that object is no QFrame
// the result is null, and its parents are not tried.
QFrame* GetPanelWindow(QObject* control)
{
    for (QObject* o = control; o; o = o->parent())
        if (o->objectName().contains(kPanelPrefix)) return qobject_cast<QFrame*>(o);
    return nullptr;
}

bool PointIntoRect(int X, int Y, int left, int top, int right, int bottom)
{
    return left <= X && X <= right && top <= Y && Y <= bottom;
}

} // namespace UFrmWindowList

TFrmWindowList::TFrmWindowList(QWidget* owner) : QDockWidget(owner)
{
    setObjectName(QStringLiteral("FrmWindowList"));
    setWindowTitle(QStringLiteral("Window List"));
    resize(260, 339);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("ScrollBoxWindows"));
    // The area fills the viewport even with few panels, so the space below them still receives the
    // free-area menu.
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    // The panels are placed by hand, one under another in the order of their tops.
    FArea = new QWidget;
    FArea->setObjectName(QStringLiteral("PanelsArea"));
    FArea->installEventFilter(this);
    FScroll->setWidget(FArea);
    setWidget(FScroll);
    CreateMenus();
}

TFrmWindowList::~TFrmWindowList()
{
    // Destroying some other instance must not clear the global pointer.
    if (FrmWindowList == this) FrmWindowList = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Panels

void TFrmWindowList::AddPanel(QFrame* panel)
{
    // The panel has to be a child of FArea first, as LayoutPanels looks for panels only there.
    panel->setParent(FArea);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(1);
    // Lands below the existing panels: its top is past every other one.
    panel->move(0, PanelWindowCount * kPanelHeight);
    // Labels and indicators inside the panel get the filter too; widgets added to the panel later
    // get none from here.
    for (QObject* o : QList<QObject*>{panel} + panel->findChildren<QObject*>()) {
        if (auto* w = qobject_cast<QWidget*>(o)) {
            w->setContextMenuPolicy(Qt::DefaultContextMenu);
            w->installEventFilter(this);
        }
    }
    // The destroyed signal comes while the panel is still among its parent's children, so the
    // layout is queued until it has left them.
    connect(panel, &QObject::destroyed, this, [this] { LayoutPanels(); }, Qt::QueuedConnection);
    LayoutPanels();
}

QList<QFrame*> TFrmWindowList::Panels() const
{
    QList<QFrame*> panels;
    for (QObject* o : FArea->children())
        if (IsWindowPanel(o)) panels << static_cast<QFrame*>(o);
    // Panels with equal tops keep their child order, so repeated layouts do not swap them.
    std::stable_sort(panels.begin(), panels.end(), [](QFrame* a, QFrame* b) { return a->y() < b->y(); });
    return panels;
}

// Reads the order from the current tops and rewrites them as multiples of the row height: tops 0,
// 44 and 50 become 0, 22 and 44.
void TFrmWindowList::LayoutPanels()
{
    const QList<QFrame*> panels = Panels();
    const int width = FScroll->viewport()->width();
    int top = 0;
    for (QFrame* p : panels) {
        p->setGeometry(0, top, width, kPanelHeight);
        top += kPanelHeight;
    }
    // The minimum height makes the scroll area scroll once the rows outgrow the viewport; a resize
    // that follows runs the layout again, which keeps the order.
    FArea->setMinimumHeight(top);
}

void TFrmWindowList::SetActivePanel(QFrame* panel)
{
    const QColor face = FaceColor();
    const QColor white(Qt::white);
    for (QObject* o : FArea->children()) {
        if (!IsWindowPanel(o)) continue;
        auto* p = static_cast<QFrame*>(o);
        // The palette itself is the state: white stands for the default colour while active. A
        // face-coloured panel turns white when activated and back to face when another takes over,
        // while a red one stays red and gets line width 3.
        const QColor was = p->palette().color(QPalette::Window);
        QColor colour = was;
        int lineWidth = 1;
        QFrame::Shadow shadow = QFrame::Raised;
        if (p == panel) {
            shadow = QFrame::Sunken;
            if (was == face || was == white) colour = white;
            else lineWidth = 3;
        } else if (was == white) {
            colour = face;
        }
        if (p->lineWidth() != lineWidth) p->setLineWidth(lineWidth);
        if (p->frameShadow() != shadow) p->setFrameShadow(shadow);
        if (colour != was) {
            QPalette pal = p->palette();
            pal.setColor(QPalette::Window, colour);
            p->setPalette(pal);
        }
    }
    FActivePanel = panel;
}

bool TFrmWindowList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FArea) {
        if (event->type() == QEvent::ContextMenu) {
            // The menu is prepared before it pops up, so its items match the present panels when
            // it is drawn.
            vcl::RunHandled(this, [this] { PopupMenuFrmWindowListPopup(); });
            PopupMenuFrmWindowList->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        if (event->type() == QEvent::Resize) LayoutPanels();
        return false;
    }
    QFrame* panel = UFrmWindowList::GetPanelWindow(watched);
    if (!panel) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        FPressPos = me->globalPosition().toPoint();
        PanelMouseDown(watched, me->button());
        return true;
    }
    case QEvent::MouseMove: {
        // The event may belong to a child label, so the point goes through global coordinates to
        // become relative to the panel.
        const QPoint p = panel->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        PanelMouseMove(watched, p.x(), p.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = panel->mapFromGlobal(me->globalPosition().toPoint());
        // A left release inside the panel counts as a click and also activates the window; outside
        // it only drops the panel.
        const bool click = me->button() == Qt::LeftButton && panel->rect().contains(p);
        PanelMouseUp(watched, p.y());
        if (click) vcl::RunHandled(this, [this, watched] { PanelWindowClick(watched); });
        return true;
    }
    case QEvent::ContextMenu: {
        const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
        vcl::RunHandled(this, [this, panel] { PopupMenuPanelWindowPopup(panel); });
        PopupMenuPanelWindow->popup(at);
        return true;
    }
    default:
        return false;
    }
}

void TFrmWindowList::PanelWindowClick(QObject* control)
{
    QFrame* panel = UFrmWindowList::GetPanelWindow(control);
    auto* window = panel ? qobject_cast<TFrmMDIChild*>(panel->property("kestrinWindow").value<QObject*>()) : nullptr;
    if (!window) return;
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!sub) return;
    // A minimised window is restored first, since activating it alone would leave it an icon.
    if (sub->isMinimized()) sub->showNormal();
    sub->show();
    if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    sub->raise();
}

void TFrmWindowList::PanelMouseDown(QObject*, Qt::MouseButton button)
{
    // Pressing another button during a drag clears the flag, so the drag ends without a move.
    FMove = button == Qt::LeftButton;
}

void TFrmWindowList::PanelMouseMove(QObject* control, int X, int Y)
{
    if (!FMove) return;
    QFrame* panel = UFrmWindowList::GetPanelWindow(control);
    auto* w = qobject_cast<QWidget*>(control);
    if (!panel || !w) return;
    const bool inside = UFrmWindowList::PointIntoRect(X + panel->x(), Y + panel->y(), panel->x(), panel->y(),
                                                      panel->x() + panel->width(), panel->y() + panel->height());
    // The cursor is set on the pressed widget, which holds the mouse during the drag.
    if (inside) w->unsetCursor();
    else w->setCursor(Qt::DragMoveCursor);
}

// Y is relative to the panel's old top. From top 22, Y 10 gives 32, which sorts into the same row;
// Y 30 gives 52, past the panel at 44; Y -5 gives -5, above the panel at 0.
void TFrmWindowList::PanelMouseUp(QObject* control, int Y)
{
    QFrame* panel = UFrmWindowList::GetPanelWindow(control);
    if (FMove && panel) {
        // Released above the panel: it goes above the one it was dropped on.
        panel->move(panel->x(), panel->y() + Y - (Y < 0 ? panel->height() : 0));
        LayoutPanels();
    }
    FMove = false;
    if (auto* w = qobject_cast<QWidget*>(control)) w->unsetCursor();
}
