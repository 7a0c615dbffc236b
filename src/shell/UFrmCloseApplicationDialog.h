#pragma once
// The exit decision: close at once, keep the session for the next start, ask to
// save every script, or stay.

#include "core/UBaseForm.h"

class QPushButton;

class TFrmCloseApplicationDialog : public TBaseForm {
    Q_OBJECT
public:
    // The modal result of "Close immediately".
    enum { mrClose = 8 };

    explicit TFrmCloseApplicationDialog(QWidget* owner = nullptr);
    ~TFrmCloseApplicationDialog() override;

    QPushButton* btnCloseImmediately;
    QPushButton* btnCloseWithSaveSession;
    QPushButton* btnSave;
    QPushButton* btnCancel;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
