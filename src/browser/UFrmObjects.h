#pragma once
// The dockable object browser.

#include <QDockWidget>

class QMimeData;
class QTreeView;

#include "core/UObjectTypes.h"

class QComboBox;
class QLineEdit;

class TFrmObjects : public QDockWidget {
    Q_OBJECT
public:
    explicit TFrmObjects(QWidget* owner = nullptr);
    ~TFrmObjects() override;

    // The owner whose objects are listed (item 0: the current user) and the search text, which
    // the main window's layout keeps ("LayoutSetup.ini").
    QComboBox* CBUsersList;
    QLineEdit* ESearch;

    // Fills the owner list anew for the current logon.
    void UpdateUsersListCB();
    // Closes the owner drop-down when it is open.
    void CloseUsersDropDown();
    // Copies the preferences onto the window's own controls.
    void LoadPreferences() {}
    // Reloads the browser's folders of that object kind (after DDL of other windows).
    virtual void RefreshObjectType(TObjectTypeIg kind);
    // Shows a unit's new state (invalid or valid) in the tree; false when the unit is not shown.
    bool RefreshObjectState(TObjectTypeIg AObjType, const QString& AOwner, const QString& AName, bool AInvalid);
    // The object tree: its drags carry UObjectsOperations::ObjectTreeDragType.
    QTreeView* TVObjects;
    // Objects of the tree dropped on the main window: opens them (with the browser's folders).
    virtual void DragDropOnMainForm(const QMimeData* data);
};

extern TFrmObjects* FrmObjects;

namespace UFrmObjects {

// Fills the object browser's entries of the object operations' routes (RefreshObjectType goes
// to FrmObjects while it exists).
void RegisterRoutes();

} // namespace UFrmObjects
