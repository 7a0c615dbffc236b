#include "sqlwindows/UFrmQuerySelectResult.h"

#include "platform/dac/OraDataSet.h"

TFrmQuerySelectResult::TFrmQuerySelectResult(QWidget* owner, TTypeQSelResWnd kind)
    : QWidget(owner), FTypeQSelResWnd(kind)
{
    setObjectName(QStringLiteral("FrmQuerySelectResult"));
    ACustomSmartQuery = new dac::TOraQuery(this);
    ACustomSmartQuery->setObjectName(QStringLiteral("ACustomSmartQuery"));
    pOraQuery = ACustomSmartQuery;
    SmartQuery = ACustomSmartQuery;
}

TFrmQuerySelectResult::~TFrmQuerySelectResult() = default;

void TFrmQuerySelectResult::InitVisibleFields()
{
}
