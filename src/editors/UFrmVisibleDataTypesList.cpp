#include "editors/UFrmVisibleDataTypesList.h"

TFrmVisibleDataTypesList* FrmVisibleDataTypesList = nullptr;

TFrmVisibleDataTypesList::TFrmVisibleDataTypesList(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmVisibleDataTypesList"));
}

TFrmVisibleDataTypesList::~TFrmVisibleDataTypesList()
{
    if (FrmVisibleDataTypesList == this) FrmVisibleDataTypesList = nullptr;
}
