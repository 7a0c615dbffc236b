#include "core/UDM_Pref.h"

TDM_Pref* DM_Pref = nullptr;

TDM_Pref::TDM_Pref(QObject* owner) : vcl::TDataModule(owner)
{
    setObjectName(QStringLiteral("DM_Pref"));
}

TDM_Pref::~TDM_Pref()
{
    if (DM_Pref == this) DM_Pref = nullptr;
}
