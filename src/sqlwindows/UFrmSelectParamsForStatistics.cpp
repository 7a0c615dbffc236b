#include "sqlwindows/UFrmSelectParamsForStatistics.h"

TFrmSelectParamsForStatistics* FrmSelectParamsForStatistics = nullptr;

TFrmSelectParamsForStatistics::TFrmSelectParamsForStatistics(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSelectParamsForStatistics"));
}

TFrmSelectParamsForStatistics::~TFrmSelectParamsForStatistics()
{
    if (FrmSelectParamsForStatistics == this) FrmSelectParamsForStatistics = nullptr;
}
