#pragma once
// The logon dialog with the saved connections. It owns the saved connections
// (TSavedConnections) and exposes them under their names: MT_Connections,
// CurrentDBConnectionID, LoadMT, SaveMT, AddConnectionInfo and
// GetDatabaseStringFromMT.

#include "core/UBaseForm.h"
#include "core/USavedConnections.h"

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFrmConnections : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmConnections(QWidget* owner = nullptr);
    ~TFrmConnections() override;

    // The saved connections, usable without the dialog's widgets.
    TSavedConnections* const Connections;
    db::TMemTableEh* const MT_Connections;
    int& CurrentDBConnectionID;

    // Copies the preferences onto the window's own controls.
    void LoadPreferences() {}
    // The typed user name (also "user/password@database"), the password, the
    // connect mode ("as Normal" ... "as SysKM") and the connect button.
    QLineEdit* EUsername;
    QLineEdit* EPassword;
    QComboBox* CBConnectMode;
    QPushButton* bConnect;
    // The grid menu's "Edit": opens the editing of the current saved connection.
    QAction* miEdit1;

    // Empties the typed logon; connect mode "as Normal".
    void ClearAllFields();

    static QString GetXMLFileName() { return TSavedConnections::GetXMLFileName(); }
    void LoadMT() { Connections->LoadMT(); }
    void SaveMT() { Connections->SaveMT(); }
    void AddConnectionInfo(int ID) { Connections->AddConnectionInfo(ID); }
    QString GetDatabaseStringFromMT() const { return Connections->GetDatabaseStringFromMT(); }

    // Offers the saved connections for logon (modal).
    void ShowLogonDialog();
};

extern TFrmConnections* FrmConnections;
