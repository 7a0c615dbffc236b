#pragma once
// "Change password": the current user changes the password of the logged-on
// session through the data-access layer's password change, so the new password
// never travels in a statement text (nor reaches the statement monitor).

#include "core/UBaseForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace dac {
class TOraSession;
}

class TFrmChangePassword : public TBaseForm {
    Q_OBJECT
public:
    // Session: the logged-on session whose password changes.
    explicit TFrmChangePassword(dac::TOraSession* Session, QWidget* owner = nullptr);
    ~TFrmChangePassword() override;

    QLineEdit* EOldPassword;
    QLineEdit* ENewPassword;
    QLineEdit* EVerifyPassword;
    QLabel* LConnected;
    QLabel* LMsg;
    QCheckBox* CBShowChars;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

    // Checks the entries (the error window and the silent abort on a refusal,
    // the dialog stays open) and changes the password; closes with OK.
    void BtnOKClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    dac::TOraSession* FSession;
};
