#pragma once
// The dockable list of the open document windows: one panel per window with an
// owner, numbered by PanelWindowCount, which only grows. The document windows make, caption and
// remove their own panels (UFrmMDIChild); the list places them one under another in the order of
// their tops (a drag sets a new top), marks the active one, and offers a menu on each panel and
// one on the free area.
//
// The panels are placed by hand in a scroll area; GetPanelIndex is a panel's top, the order
// session restore keeps. The active panel is lowered (white for the default colour, else a
// thick frame); only changed panels are touched. The panel menu (UFrmWindowList_Menus.cpp):
// activate, minimise, close, rename, "Short Text", colours in their stored BGR form, New,
// SID, session info, Execute, Break and the three session queries, run through
// NewSQLWindowWithTextAndExecute. A menu opened on a window that closed meanwhile ends with the
// silent abort.

#include <QDockWidget>
#include <QFrame>
#include <QPointer>

#include "platform/vcl/Graphics.h"

class QAction;
class QActionGroup;
class QMenu;
class QScrollArea;
class TFrmMDIChild;

class TFrmWindowList : public QDockWidget {
    Q_OBJECT
public:
    explicit TFrmWindowList(QWidget* owner = nullptr);
    ~TFrmWindowList() override;

    // The number the next window's panel gets; never lowered within a run.
    int PanelWindowCount = 0;

    // ---- the panel menu (in its order)
    QMenu* PopupMenuPanelWindow;
    QAction* NShowfileinexplorer1;
    QAction* NActivePanelWindow;
    QAction* NMinimizePanelWindow;
    QAction* NCloseWindowPanelWindow;
    QAction* CloseAllWindows1;
    QAction* NRenamePanelWindow;
    // Show the short captions of the windows.
    QAction* ShortText1;
    QMenu* Color1;
    QMenu* New1;
    QMenu* Session1;
    QAction* SID1;
    QAction* SessionInfo1;
    QAction* NExecutePanelWindow;
    QAction* NBreakPanelWindow;
    QAction* LongOps1;
    QAction* Waits1;
    QAction* Waitssessionwaits1;
    // The colour items, "Default" to "Custom ..."; each but the last holds its colour as data.
    QList<QAction*> ColorItems;

    // ---- the free-area menu
    QMenu* PopupMenuFrmWindowList;
    QMenu* New2;
    QAction* NCloseAll;
    QAction* NMinimaizeAll;

    // Marks the panel of the active window (nil marks none): lowered, white when it has the
    // default colour, else a thick frame; every other panel raised. Only a panel whose look
    // changes is touched.
    void SetActivePanel(QFrame* panel);
    QFrame* ActivePanel() const { return FActivePanel; }
    // Takes a window's panel into the list (below the existing ones) and wires its handlers.
    void AddPanel(QFrame* panel);
    // The window panels in the order of their tops.
    QList<QFrame*> Panels() const;
    // The widget the panels sit on (the free area).
    QWidget* PanelsArea() const { return FArea; }

    // ---- handlers of every panel, label and indicator (X, Y relative to the panel)
    void PanelWindowClick(QObject* control);
    void PanelMouseDown(QObject* control, Qt::MouseButton button);
    void PanelMouseMove(QObject* control, int X, int Y);
    void PanelMouseUp(QObject* control, int Y);

    // Prepares the panel menu for a panel (what opening it on the panel does); nil: opened on
    // nothing, which changes nothing.
    void PopupMenuPanelWindowPopup(QFrame* panel);
    void PopupMenuFrmWindowListPopup();
    // Checks the colour item of the popup panel's colour.
    void Color1Click();
    // The panel the menu was opened on; ends the action with the silent abort when there is
    // none (any more).
    QFrame* GetPanelFromMenuItem() const;
    TFrmMDIChild* GetWindowFromMenuItem() const;
    // Gives the popup panel's window, and the panel, the colour.
    void UpdatePanelColorFromWindowPanel(vcl::TColor color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void LayoutPanels();
    void RunOnWindow(const char* textName);

    QScrollArea* FScroll;
    QWidget* FArea;
    QPointer<QFrame> FActivePanel;
    QPointer<QFrame> FPopupPanel;
    // A left-button press on a panel until its release.
    bool FMove = false;
    QPoint FPressPos;
};

extern TFrmWindowList* FrmWindowList;

namespace UFrmWindowList {
// The window panel a control belongs to (itself or the first parent named "PanelWindow_..."); nil
// when none.
QFrame* GetPanelWindow(QObject* control);
// Whether X, Y lies inside the rectangle, edges included.
bool PointIntoRect(int X, int Y, int left, int top, int right, int bottom);
// The colours of the panel menu's items, "Default" (the button face) to "Gray".
struct TPanelColor {
    const char* Name;
    const char* Caption;
    vcl::TColor Color;
};
extern const TPanelColor PanelColors[11];
}
