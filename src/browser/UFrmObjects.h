#pragma once
// The dockable object browser.

#include <QWidget>

class TFrmObjects : public QWidget {
    Q_OBJECT
public:
    explicit TFrmObjects(QWidget* owner = nullptr);
    ~TFrmObjects() override;

    // Fills the owner list anew for the current logon.
    void UpdateUsersListCB();
    // Closes the owner drop-down when it is open.
    void CloseUsersDropDown();
    // Copies the preferences onto the window's own controls.
    void LoadPreferences() {}
};

extern TFrmObjects* FrmObjects;
