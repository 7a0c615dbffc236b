#include "core/UDM.h"

TDM* DM = nullptr;

TDM::TDM(QObject* owner) : vcl::TDataModule(owner)
{
    setObjectName(QStringLiteral("DM"));
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}
