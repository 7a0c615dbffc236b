#pragma once
// The dockable list of the open document windows: one panel per window with an
// owner, numbered by PanelWindowCount, which only grows. The document windows make, caption and
// remove their own panels (UFrmMDIChild), so the list stands with them.

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QVBoxLayout;

class TFrmWindowList : public QWidget {
    Q_OBJECT
public:
    explicit TFrmWindowList(QWidget* owner = nullptr);
    ~TFrmWindowList() override;

    // The number the next window's panel gets; never lowered within a run.
    int PanelWindowCount = 0;
    QMenu* PopupMenuPanelWindow;
    // Show the short captions of the windows.
    QAction* ShortText1;

    // Marks the panel of the active window; nil marks none.
    void SetActivePanel(QFrame* panel);
    QFrame* ActivePanel() const { return FActivePanel; }
    // Places a window's panel below the existing ones.
    void AddPanel(QFrame* panel);

private:
    QVBoxLayout* FLayout;
    QPointer<QFrame> FActivePanel;
};

extern TFrmWindowList* FrmWindowList;
