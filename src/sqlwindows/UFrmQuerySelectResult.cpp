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

void TFrmQuerySelectResult::DetachGridsForRun()
{
    ACustomSmartQuery->SetIndexFieldNames(QString());
    // The data driver's key fields are cleared and both grids taken off their data source
    // here once the page has them.
    bExistROWID = false;
    bCheckExistForKeyFields = false;
    bExistKeyFields = false;
}
