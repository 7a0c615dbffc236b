#include "shell/UFrmCheckForUpdates.h"

TFrmCheckForUpdates* FrmCheckForUpdates = nullptr;

TFrmCheckForUpdates::TFrmCheckForUpdates(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmCheckForUpdates"));
}

TFrmCheckForUpdates::~TFrmCheckForUpdates()
{
    if (FrmCheckForUpdates == this) FrmCheckForUpdates = nullptr;
}
