#include "core/UBaseForm.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWindowStateChangeEvent>

namespace UBaseForm {

bool IsRestoringPositions = false;

void RestoreFormsPositions()
{
    if (IsRestoringPositions) return;
    IsRestoringPositions = true;
    struct TReset { ~TReset() { IsRestoringPositions = false; } } reset;

    // The first collected ends on top: the active modal dialog, the other modal
    // dialogs, then the main windows.
    QList<QWidget*> forms;
    QWidget* active = QApplication::activeModalWidget();
    if (active && active->isVisible()) forms << active;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (w != active && w->isVisible() && w->isModal() && !forms.contains(w)) forms << w;
    for (QWidget* w : tops)
        if (w->isVisible() && qobject_cast<QMainWindow*>(w) && !forms.contains(w)) forms << w;

    for (qsizetype i = forms.size() - 1; i >= 0; --i) forms[i]->raise();
    if (active && active->isVisible()) active->activateWindow();
}

} // namespace UBaseForm

namespace {
bool g_minimizingApplication = false;
}

TBaseForm::TBaseForm(QWidget* owner) : QDialog(owner) {}

TBaseForm::~TBaseForm() = default;

void TBaseForm::showEvent(QShowEvent* e)
{
    QWidget* active = QApplication::activeWindow();
    FReturnTo = active != this ? active : nullptr;
    QDialog::showEvent(e);
}

void TBaseForm::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    // The window system may activate another program's window, or none, when a dialog goes (Qt
    // may already count the window below as active while the system's focus stays with the
    // dialog's window); the keys (F8, the hot keys) would then reach no document window. The
    // window the dialog came from is asked to be active again, with its own focus.
    QWidget* active = QApplication::activeWindow();
    if (FReturnTo && FReturnTo->isVisible() && !FReturnTo->isMinimized() && (!active || active == this || active == FReturnTo))
        FReturnTo->activateWindow();
    FReturnTo = nullptr;
}

bool TBaseForm::event(QEvent* e)
{
    // Activation while another window holds the modal loop: this form is blocked,
    // so bring the forms that matter back in front before the normal handling.
    if (e->type() == QEvent::WindowActivate) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != this) UBaseForm::RestoreFormsPositions();
    }
    return QDialog::event(e);
}

void TBaseForm::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !isModal() || !isVisible()) return;
    if (!(windowState() & Qt::WindowMinimized) || g_minimizingApplication) return;
    // A modal dialog alone on the task bar would leave the program half hidden:
    // minimise every window of the program with it.
    g_minimizingApplication = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip
            && !w->isMinimized())
            w->showMinimized();
    g_minimizingApplication = false;
}
