#pragma once
// The base of the document windows in the main window's MDI area.

#include <QWidget>

class TFrmMDIChild : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMDIChild(QWidget* owner = nullptr);
    ~TFrmMDIChild() override;

    // An execution of the window is running and can be broken.
    bool FCanBreak = false;
    // Whether closing the window asks its own questions (FormCloseQuery); the exit
    // switches it off once it has decided.
    bool HasCloseQuery = true;

    // Breaks the running execution.
    virtual void BreakSQL();
    // The window's own close question; false keeps it open.
    virtual bool FormCloseQuery() { return true; }

protected:
    void closeEvent(QCloseEvent* e) override;
};
