#include "browser/UFrmObjects.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include "browser/UObjectsOperations_Words.h"
#include "core/UObjectsOperations.h"

TFrmObjects* FrmObjects = nullptr;

TFrmObjects::TFrmObjects(QWidget* owner) : QDockWidget(owner)
{
    setObjectName(QStringLiteral("FrmObjects"));
    setWindowTitle(QStringLiteral("Objects"));
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("PanelObjects"));
    auto* box = new QVBoxLayout(body);
    box->setContentsMargins(2, 2, 2, 2);
    CBUsersList = new QComboBox(body);
    CBUsersList->setObjectName(QStringLiteral("CBUsersList"));
    CBUsersList->setAccessibleName(QStringLiteral("Owner"));
    ESearch = new QLineEdit(body);
    ESearch->setObjectName(QStringLiteral("ESearch"));
    ESearch->setPlaceholderText(QStringLiteral("Search"));
    ESearch->setAccessibleName(QStringLiteral("Search objects"));
    ESearch->setClearButtonEnabled(true);
    TVObjects = new QTreeView(body);
    TVObjects->setObjectName(QStringLiteral("TVObjects"));
    TVObjects->setDragEnabled(true);
    box->addWidget(CBUsersList);
    box->addWidget(ESearch);
    box->addWidget(TVObjects, 1);
    setWidget(body);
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
    UObjectsOperations::Routes().GetObjectTypeFromInputWord = UObjectsOperations::ResolveInputWord;
    UObjectsOperations::Routes().RefreshObjectType = [](TObjectTypeIg kind) {
        if (FrmObjects) FrmObjects->RefreshObjectType(kind);
    };
    UObjectsOperations::Routes().RefreshObjectState = [](TObjectTypeIg kind, const QString& owner, const QString& name,
                                                         bool invalid) {
        return FrmObjects && FrmObjects->RefreshObjectState(kind, owner, name, invalid);
    };
}

bool TFrmObjects::RefreshObjectState(TObjectTypeIg, const QString&, const QString&, bool) { return false; }
