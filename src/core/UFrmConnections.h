#pragma once
// The logon dialog with the saved connections.

#include "core/UBaseForm.h"

class QLineEdit;
class QPushButton;

class TFrmConnections : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmConnections(QWidget* owner = nullptr);
    ~TFrmConnections() override;
    // The typed user name (also "user/password@database") and the connect button.
    QLineEdit* EUsername;
    QPushButton* bConnect;

    // Offers the saved connections for logon (modal).
    void ShowLogonDialog();
};

extern TFrmConnections* FrmConnections;
