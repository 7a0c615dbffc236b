#pragma once
// The main toolbar: which of the one-button toolbars of the panel "PanelMainMenu" are shown, in
// which order and with which separator lines ("ToolbarButtons.ini" in the settings folder, one
// toolbar name a line; the default layout while the file does not exist), their images and
// greyed images, and the preferences' two button lists.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QToolButton;

namespace UMainToolbar {

// The panel of the small toolbars. Until a layout is given every toolbar on it shows, in the
// panel's order; a layout is an order of toolbars and separator lines. Left to right, each
// toolbar at the place after the one before, a separator line 3 pixels after it and taking 8;
// a toolbar that does not fit the window's width starts a new row, so every one is on the
// screen.
class TToolbarPanel : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return Arrange(w, false); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Shows the toolbars and separator lines in this order (nullptr entries are skipped).
    void SetLayout(const QList<QWidget*>& order);
    // A new, empty widget for the separator lines of the next layout, covering the panel; the
    // previous one goes with all its lines at once (deleted one by one, thousands of lines
    // cost time by the square of their number).
    QWidget* NewLineHolder();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    int Width() const;
    // Places the entries (when place) and answers the height they take at that width.
    int Arrange(int width, bool place) const;
    QList<QPointer<QWidget>> FLayout;
    bool FHasLayout = false;
    QPointer<QWidget> FLines;
};

// The name that stands for a separator line in the layout.
inline const QString kSeparatorName = QStringLiteral("ToolBarSeparator");
// The object name of every separator line a layout puts on the panel, and of the widget over the
// panel that holds them.
inline const QString kSeparatorLineName = QStringLiteral("SeparatorLine");
inline const QString kSeparatorHolderName = QStringLiteral("SeparatorLines");

// The layout used while "ToolbarButtons.ini" does not exist: 21 names with five separators.
QStringList DefListToolbar();
QString GetToolbarSettingsFileName();
// The layout the file holds (the default one without the file): blank lines and spaces left
// out, and a toolbar named twice kept at its first place only; unknown names stay (the readers
// skip them).
QStringList ReadToolbarLayout();
// The control on "PanelMainMenu" with that name (the last when several); nullptr when none.
QWidget* GetToolBarByName(const QString& name);
// The first button of that toolbar; nullptr when there is no such toolbar.
QToolButton* GetButtonByName(const QString& name);
// The first button of the last toolbar whose first button has this caption; nullptr when none.
QToolButton* GetToolbarButtonByCaption(const QString& caption);

// Reads the layout (or takes the default one) and shows it (start-up, and after Apply).
void LoadToolbarButtonsPreferences();
// Hides every toolbar, removes the separator lines of the previous layout (at once) and shows the
// named toolbars and separators left to right; names of no toolbar are skipped.
void ShowMainToolbarButtons(const QStringList& names);
// Makes the greyed copies of the tool-bar images and gives every button of the
// main toolbar its image (at the first show).
void CreateDisabledImageListForMainToolbar();
// Shows the image at index of the tool-bar images on a button of the main
// toolbar (on its command when it has one), greyed from the same image while
// disabled; the index is kept as the button's "ImageIndex".
void SetButtonImage(QToolButton* button, int index);
// Fills the preferences' button lists from the layout and the hidden toolbars (on every show
// of the dialog).
void PaintPreferencesToolbarListBoxs();
// Writes the preferences' selected buttons and shows the new layout (Apply,
// only after the lists were edited).
void SaveToolbarSelectedButtons();
}
