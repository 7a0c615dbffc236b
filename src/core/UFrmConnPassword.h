#pragma once
// "Oracle Logon": the password prompt for a saved connection without a stored
// password and, with every field editable, the plain logon box.

#include "core/UBaseForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmConnPassword : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmConnPassword(QWidget* owner = nullptr);
    ~TFrmConnPassword() override;

    QLabel* Image1;
    QLineEdit* EUsername;
    QLineEdit* EPassword;
    QComboBox* CBDatabase;
    // "Normal", "SysDBA", "SysOper", "SysASM", "SysBackup", "SysDG", "SysKM".
    QComboBox* CBConnectMode;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    bool FPasswordOnly = true;

    // Fills the fields (connect mode position 0 when ConnMode is negative) and
    // shows the dialog modally; on OK Password receives the typed password.
    // Returns the modal result (1 OK, 2 Cancel).
    int ShowDialog(const QString& UserName, QString& Password, const QString& Server, int ConnMode,
                   bool PasswordOnly);
    // Only the password can be typed: the other fields are disabled and grey.
    void SetPasswordOnly(bool Value);

protected:
    void showEvent(QShowEvent* e) override;
};

namespace UFrmConnPassword {
// Creates the dialog without owner, runs ShowDialog and frees it.
int ShowFrmConnPasswordDialog(const QString& UserName, QString& Password, const QString& Server, int ConnMode,
                              bool PasswordOnly);
} // namespace UFrmConnPassword
