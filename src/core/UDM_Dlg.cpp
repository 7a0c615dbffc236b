#include "core/UDM_Dlg.h"

TDM_Dlg* DM_Dlg = nullptr;

TDM_Dlg::TDM_Dlg(QObject* owner) : vcl::TDataModule(owner)
{
    setObjectName(QStringLiteral("DM_Dlg"));
}

TDM_Dlg::~TDM_Dlg()
{
    if (DM_Dlg == this) DM_Dlg = nullptr;
}
