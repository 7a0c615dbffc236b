#include "core/UFrmConnList.h"

TFrmConnList* FrmConnList = nullptr;

TFrmConnList::TFrmConnList(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrmConnList"));
}

TFrmConnList::~TFrmConnList()
{
    if (FrmConnList == this) FrmConnList = nullptr;
}

void TFrmConnList::UpdateConnListFromDS()
{
    // The panel's list comes with the connection list panel.
}
