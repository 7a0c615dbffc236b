#include "browser/UFrmObjects.h"

#include "browser/UObjectsOperations_Words.h"
#include "core/UObjectsOperations.h"

TFrmObjects* FrmObjects = nullptr;

TFrmObjects::TFrmObjects(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrmObjects"));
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

void UFrmObjects::RegisterRoutes()
{
    UObjectsOperations::Routes().GetObjectTypeFromInputWord = UObjectsOperations::ResolveInputWord;
    UObjectsOperations::Routes().RefreshObjectType = [](TObjectTypeIg kind) {
        if (FrmObjects) FrmObjects->RefreshObjectType(kind);
    };
}
