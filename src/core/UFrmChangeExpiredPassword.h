#pragma once
// "Change Expired Password": a logon refused because the password expired (or
// is about to) sets a new one through the data-access layer's password change,
// which also connects the session.

#include "core/UBaseForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace dac {
class TOraSession;
}

class TFrmChangeExpiredPassword : public TBaseForm {
    Q_OBJECT
public:
    // Session: the session whose logon was refused; it is connected on success.
    explicit TFrmChangeExpiredPassword(dac::TOraSession* Session, QWidget* owner = nullptr);
    ~TFrmChangeExpiredPassword() override;

    QLabel* Image1;
    QLineEdit* EPassword;
    QLineEdit* EPassword2;
    QLabel* LMsg;
    QCheckBox* CBShowChars;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

    // Checks the entries (the error window and the silent abort on a refusal,
    // the dialog stays open), changes the password and connects; closes with OK.
    void BtnOKClick();

private:
    dac::TOraSession* FSession;
};

namespace UFrmChangeExpiredPassword {
// Shows the dialog captioned "The password for " + Account + " has expired"
// modally for Session and returns its modal result.
int ShowFrmChangeExpiredPassword(const QString& Account, dac::TOraSession* Session);
} // namespace UFrmChangeExpiredPassword
