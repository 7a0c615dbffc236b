#include "browser/UFrmObjects.h"

#include <QTreeView>

#include "core/UObjectsOperations.h"

TFrmObjects* FrmObjects = nullptr;

TFrmObjects::TFrmObjects(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrmObjects"));
    TVObjects = new QTreeView(this);
    TVObjects->setObjectName(QStringLiteral("TVObjects"));
    TVObjects->setDragEnabled(true);
}

TFrmObjects::~TFrmObjects()
{
    if (FrmObjects == this) FrmObjects = nullptr;
}

void TFrmObjects::UpdateUsersListCB()
{
    // The owner list comes with the object browser.
}

void TFrmObjects::CloseUsersDropDown()
{
    // The owner list comes with the object browser.
}

void TFrmObjects::RefreshObjectType(TObjectTypeIg)
{
    // The folders come with the object browser.
}

void TFrmObjects::DragDropOnMainForm(const QMimeData*)
{
    // The tree holds no objects before the object browser fills it.
}

void UFrmObjects::RegisterRoutes()
{
    UObjectsOperations::Routes().RefreshObjectType = [](TObjectTypeIg kind) {
        if (FrmObjects) FrmObjects->RefreshObjectType(kind);
    };
}
