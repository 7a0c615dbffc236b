#pragma once
// Base of the program's floating dialogs. It keeps the application together
// around a modal dialog: minimising the dialog minimises the whole program, and
// bringing up a window while a modal dialog is open elsewhere brings the main
// window and the open modal dialogs back in front.

#include <QDialog>
#include <QPointer>

class TBaseForm : public QDialog {
    Q_OBJECT
public:
    explicit TBaseForm(QWidget* owner = nullptr);
    ~TBaseForm() override;

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // The window that was active when the dialog showed: it gets the keys back at the end.
    QPointer<QWidget> FReturnTo;
};

namespace UBaseForm {

// True while RestoreFormsPositions runs.
extern bool IsRestoringPositions;

// Raises the main windows and every visible modal dialog so that the active
// modal dialog ends on top. A nested call returns at once.
void RestoreFormsPositions();

} // namespace UBaseForm
