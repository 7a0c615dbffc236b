#include "sqlwindows/UFrmSelectParamsForStatistics.h"

#include <QDir>

#include "core/UFunc.h"
#include "core/UFunc_DataHelpers.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/SysUtils.h"

TFrmSelectParamsForStatistics* FrmSelectParamsForStatistics = nullptr;

TFrmSelectParamsForStatistics::TFrmSelectParamsForStatistics(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSelectParamsForStatistics"));
    MT_StatisticsParamsSaved = new db::TMemTableEh(this);
    MT_StatisticsParamsSaved->setObjectName(QStringLiteral("MT_StatisticsParamsSaved"));
    MT_StatisticsParamsSaved->FieldDefs().Add("ID", db::ftInteger);
    MT_StatisticsParamsSaved->FieldDefs().Add("Name", db::ftString, 500);
    MT_StatisticsParamsSaved->CreateDataSet();
    DS_StatisticsParamsSaved = new db::TDataSource(this);
    DS_StatisticsParamsSaved->setObjectName(QStringLiteral("DS_StatisticsParamsSaved"));
    DS_StatisticsParamsSaved->SetDataSet(MT_StatisticsParamsSaved);
    FormCreate();
}

TFrmSelectParamsForStatistics::~TFrmSelectParamsForStatistics()
{
    if (FrmSelectParamsForStatistics == this) FrmSelectParamsForStatistics = nullptr;
}

QString TFrmSelectParamsForStatistics::GetStatisticsParamsFile()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("Templates") + QDir::separator()
           + QStringLiteral("StatisticsParams.xml");
}

void TFrmSelectParamsForStatistics::FormCreate()
{
    QString file;
    try {
        file = GetStatisticsParamsFile();
    } catch (const rtl::EInOutError&) {
        return;   // no settings folder, no saved choice: the start-up reports the folder
    }
    try {
        // A damaged file is moved aside and reported; the choice stays empty.
        TMemTableEhHelper::LoadSettingsFromXMLFile(MT_StatisticsParamsSaved, file);
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}
