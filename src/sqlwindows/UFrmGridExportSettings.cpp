#include "sqlwindows/UFrmGridExportSettings.h"

TFrmGridExportSettings* FrmGridExportSettings = nullptr;

TFrmGridExportSettings::TFrmGridExportSettings(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmGridExportSettings"));
}

TFrmGridExportSettings::~TFrmGridExportSettings()
{
    if (FrmGridExportSettings == this) FrmGridExportSettings = nullptr;
}
