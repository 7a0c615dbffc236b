#include "core/UDM_SPR.h"

TDM_SPR* DM_SPR = nullptr;

TDM_SPR::TDM_SPR(QObject* owner) : vcl::TDataModule(owner)
{
    setObjectName(QStringLiteral("DM_SPR"));
}

TDM_SPR::~TDM_SPR()
{
    if (DM_SPR == this) DM_SPR = nullptr;
}
