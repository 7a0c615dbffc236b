// The window list's two menus: the one of a window panel, which acts on that panel's window,
// and the one of the free area.

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFrmSessionInfo.h"
#include "core/UFunc.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UFrmWindowList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {

// The menu owns the action, and the order of these calls is the order of the items.
QAction* Item(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The submenu and the action that opens it get different names, such as Color1 and Color1Item, so
// a search by name can tell them apart.
QMenu* SubMenu(QMenu* menu, const char* name, const QString& caption)
{
    QMenu* m = menu->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    return m;
}

// Runs a command of the main window found by its name.
void TriggerMainAction(const char* name)
{
    // Without a main window, or without an action of that name, nothing happens.
    QMainWindow* main = UMainWindow::Form();
    if (QAction* a = main ? main->findChild<QAction*>(QString::fromLatin1(name)) : nullptr) a->trigger();
}

// The main window's "New" items, afresh (the submenus of the last copy go).
void RefillNewMenu(QMenu* menu)
{
    // Clearing a menu removes its actions but leaves submenu objects that are its children, so
    // they are deleted first; otherwise each opening would add another set.
    qDeleteAll(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    menu->clear();
    if (TMainWindow* main = UMainWindow::Get()) main->CopyNEWMenuItems(menu);
}

} // namespace

// Runs once, from the constructor. The actions act on whatever FPopupPanel holds when they fire,
// so nothing here is bound to a particular panel.
void TFrmWindowList::CreateMenus()
{
    // Each handler is copied into the connection and run through RunHandled, so the EAbort thrown
    // for a vanished panel or window passes there instead of going straight into Qt's signal
    // dispatch.
    const auto on = [this](QAction* a, auto fn) {
        connect(a, &QAction::triggered, this, [this, fn] { vcl::RunHandled(this, fn); });
    };
    PopupMenuPanelWindow = new QMenu(this);
    PopupMenuPanelWindow->setObjectName(QStringLiteral("PopupMenuPanelWindow"));
    QMenu* m = PopupMenuPanelWindow;
    NShowfileinexplorer1 = Item(m, "NShowfileinexplorer1", QStringLiteral("Show file in folder"));
    on(NShowfileinexplorer1, [this] {
        // A window of another kind gives null here and the action does nothing; the popup step
        // hides the item for such windows.
        auto* w = qobject_cast<TFrmMDIChildWithScript*>(GetWindowFromMenuItem());
        if (w) UFunc::OpenDirectoryAndLocateFile(w->ScriptFileName());
    });
    NActivePanelWindow = Item(m, "NActivePanelWindow", QStringLiteral("Active"));
    // The panel is looked up first, so a panel that is gone aborts before the click handler runs.
    on(NActivePanelWindow, [this] { PanelWindowClick(GetPanelFromMenuItem()); });
    NMinimizePanelWindow = Item(m, "NMinimizePanelWindow", QStringLiteral("Minimize"));
    on(NMinimizePanelWindow, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(GetWindowFromMenuItem()->parentWidget())) sub->showMinimized();
    });
    NCloseWindowPanelWindow = Item(m, "NCloseWindowPanelWindow", QStringLiteral("Close Window"));
    on(NCloseWindowPanelWindow, [this] {
        TFrmMDIChild* w = GetWindowFromMenuItem();
        // A window hosted in the MDI area is closed through its frame, so that no empty frame
        // stays behind; one without a frame is closed directly.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
        else w->close();
    });
    CloseAllWindows1 = Item(m, "CloseAllWindows1", QStringLiteral("Close All Windows"));
    on(CloseAllWindows1, [] { TriggerMainAction("CloseAllAction"); });
    NRenamePanelWindow = Item(m, "NRenamePanelWindow", QStringLiteral("Rename"));
    on(NRenamePanelWindow, [this] {
        TFrmMDIChild* w = GetWindowFromMenuItem();
        // The dialog starts from the present title and edits it in place; cancelling leaves the
        // window's caption alone.
        QString name = w->windowTitle();
        if (vcl::UI().InputQuery(QStringLiteral("Kestrin for Oracle"), QStringLiteral("New window name"), name))
            w->SetPanelCaptionAbsolute(name);
    });
    ShortText1 = Item(m, "ShortText1", QStringLiteral("Short Text"));
    ShortText1->setCheckable(true);
    // Acts on the windows of all panels, not just the one the menu was opened on. The tick has
    // already flipped when this runs.
    on(ShortText1, [this] {
        for (QFrame* p : Panels())
            if (auto* w = qobject_cast<TFrmMDIChild*>(p->property("kestrinWindow").value<QObject*>()))
                w->ResetPanelCaption(false);
    });
    Color1 = SubMenu(m, "Color1", QStringLiteral("Color"));
    // The group is exclusive, so ticking one colour unticks the previous one, the custom item
    // included.
    auto* colours = new QActionGroup(this);
    for (const UFrmWindowList::TPanelColor& c : UFrmWindowList::PanelColors) {
        QAction* a = Item(Color1, c.Name, QString::fromLatin1(c.Caption));
        a->setCheckable(true);
        // Color1Click compares this value with the window's colour to find the item to tick.
        a->setData(c.Color);
        colours->addAction(a);
        ColorItems << a;
        const vcl::TColor colour = c.Color;
        on(a, [this, colour] { UpdatePanelColorFromWindowPanel(colour); });
    }
    QAction* custom = Item(Color1, "ColorCustom1", QStringLiteral("Custom ..."));
    custom->setCheckable(true);
    colours->addAction(custom);
    ColorItems << custom;
    on(custom, [this] {
        TFrmMDIChild* w = GetWindowFromMenuItem();
        // A stored -1 means the window has no colour of its own, so the dialog starts from the
        // button face.
        vcl::TColor colour = w->FPanelColor == -1 ? vcl::clBtnFace : w->FPanelColor;
        if (vcl::UI().SelectColor(colour)) UpdatePanelColorFromWindowPanel(colour);
        else Color1Click();   // the check mark goes back to the colour kept
    });
    // The tick is set afresh at each opening, because the menu is shared by panels of different
    // colours.
    connect(Color1, &QMenu::aboutToShow, this, [this] { vcl::RunHandled(this, [this] { Color1Click(); }); });
    New1 = SubMenu(m, "New1", QStringLiteral("New"));
    Session1 = SubMenu(m, "Session1", QStringLiteral("Session"));
    SID1 = Item(Session1, "SID1", QStringLiteral("SID"));
    on(SID1, [this] { QGuiApplication::clipboard()->setText(QString::number(GetWindowFromMenuItem()->CurrentSID)); });
    SessionInfo1 = Item(Session1, "SessionInfo1", QStringLiteral("Session Info"));
    on(SessionInfo1, [this] { UFrmSessionInfo::ShowSessionInfo(GetWindowFromMenuItem()->OraSession1); });
    // The caption is rebuilt when the submenu opens, so it shows the session number of the window
    // chosen now, for example "SID: 142".
    connect(Session1, &QMenu::aboutToShow, this, [this] {
        vcl::RunHandled(this, [this] {
            SID1->setText(QStringLiteral("SID: ") + QString::number(GetWindowFromMenuItem()->CurrentSID));
        });
    });
    NExecutePanelWindow = Item(m, "NExecutePanelWindow", QStringLiteral("Execute"));
    on(NExecutePanelWindow, [this] { GetWindowFromMenuItem()->RunCommand(&TFrmMDIChild::ExecuteSQL); });
    NBreakPanelWindow = Item(m, "NBreakPanelWindow", QStringLiteral("Break"));
    on(NBreakPanelWindow, [this] { GetWindowFromMenuItem()->BreakSQL(); });
    LongOps1 = Item(m, "LongOps1", QStringLiteral("LongOps"));
    on(LongOps1, [this] { RunOnWindow("session_longops"); });
    Waits1 = Item(m, "Waits1", QStringLiteral("Waits (ASH)"));
    on(Waits1, [this] { RunOnWindow("dba_hist_active_sess_history"); });
    Waitssessionwaits1 = Item(m, "Waitssessionwaits1", QStringLiteral("Waits (session_wait)"));
    on(Waitssessionwaits1, [this] { RunOnWindow("session_wait"); });

    PopupMenuFrmWindowList = new QMenu(this);
    PopupMenuFrmWindowList->setObjectName(QStringLiteral("PopupMenuFrmWindowList"));
    // Stays empty until the free-area menu is opened, when the main window's items are copied in.
    New2 = SubMenu(PopupMenuFrmWindowList, "New2", QStringLiteral("New"));
    PopupMenuFrmWindowList->addSeparator()->setObjectName(QStringLiteral("N1"));
    NCloseAll = Item(PopupMenuFrmWindowList, "NCloseAll", QStringLiteral("Close All"));
    on(NCloseAll, [] { TriggerMainAction("CloseAllAction"); });
    NMinimaizeAll = Item(PopupMenuFrmWindowList, "NMinimaizeAll", QStringLiteral("Minimize All"));
    on(NMinimaizeAll, [] { TriggerMainAction("WindowMinimizeAll1"); });
}

void TFrmWindowList::PopupMenuPanelWindowPopup(QFrame* panel)
{
    if (!panel) return;
    // Must be stored before the window lookup below, which reads it. If the panel has no window,
    // that lookup throws and the items keep their earlier visibility.
    FPopupPanel = panel;
    TFrmMDIChild* w = GetWindowFromMenuItem();
    // A sunken frame is how SetActivePanel marks the active panel, for which activating makes no
    // sense.
    NActivePanelWindow->setVisible(panel->frameShadow() != QFrame::Sunken);
    NExecutePanelWindow->setVisible(w->FCanExecute);
    NBreakPanelWindow->setVisible(w->FCanBreak);
    auto* script = qobject_cast<TFrmMDIChildWithScript*>(w);
    NShowfileinexplorer1->setVisible(script && !script->ScriptFileName().isEmpty());
    RefillNewMenu(New1);
}

void TFrmWindowList::PopupMenuFrmWindowListPopup()
{
    RefillNewMenu(New2);
    // With no panels there is nothing to close or minimise, so only the "New" submenu remains.
    const bool any = !Panels().isEmpty();
    NCloseAll->setVisible(any);
    NMinimaizeAll->setVisible(any);
}

QFrame* TFrmWindowList::GetPanelFromMenuItem() const
{
    // FPopupPanel is a guarded pointer that turns null when the panel is deleted, which can happen
    // between opening the menu and choosing an item.
    if (!FPopupPanel) throw rtl::EAbort();
    return FPopupPanel;
}

TFrmMDIChild* TFrmWindowList::GetWindowFromMenuItem() const
{
    // Throws rather than returning null, so callers use the result without a check.
    auto* w = qobject_cast<TFrmMDIChild*>(GetPanelFromMenuItem()->property("kestrinWindow").value<QObject*>());
    if (!w) throw rtl::EAbort();
    return w;
}

void TFrmWindowList::Color1Click()
{
    const int kept = GetWindowFromMenuItem()->FPanelColor;
    const vcl::TColor colour = kept == -1 ? vcl::clBtnFace : kept;
    // The custom item is the fallback: 0x99CCFF ticks "Orange", while a colour missing from the
    // table, such as 0x123456, ticks "Custom ...".
    QAction* match = ColorItems.last();
    for (QAction* a : ColorItems)
        if (a != ColorItems.last() && a->data().toInt() == colour) match = a;
    // Setting the check from code does not emit triggered, so no colour handler runs and the
    // custom dialog does not reopen.
    match->setChecked(true);
}

void TFrmWindowList::UpdatePanelColorFromWindowPanel(vcl::TColor color)
{
    TFrmMDIChild* w = GetWindowFromMenuItem();
    // The window keeps the colour and then updates its panel from it. Choosing "Default" stores
    // the button face rather than -1; Color1Click treats both alike.
    w->FPanelColor = color;
    w->UpdatePanelWindowProperty();
}

void TFrmWindowList::RunOnWindow(const char* textName)
{
    // The session number is read first, so a closed window aborts before a text is fetched or a
    // new window opened.
    const int sid = GetWindowFromMenuItem()->CurrentSID;
    if (!DM) return;
    QString text = DM->TS->TextsCollection()->GetText(QString::fromLatin1(textName));
    // Both "&sid" and "&SID" are replaced: with session 142, "sid = &SID" becomes "sid = 142".
    text.replace(QStringLiteral("&sid"), QString::number(sid), Qt::CaseInsensitive);
    UObjectsOperations::NewSQLWindowWithTextAndExecute(text, QString());
}
