#pragma once
// The choice of session statistics to show. It keeps the statistics saved for
// new windows in "Templates/StatisticsParams.xml" of the settings folder.

#include "core/UBaseForm.h"

namespace db {
class TMemTableEh;
class TDataSource;
}

class TFrmSelectParamsForStatistics : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmSelectParamsForStatistics(QWidget* owner = nullptr);
    ~TFrmSelectParamsForStatistics() override;

    // The saved choice: ID (the statistic's number) and Name.
    db::TMemTableEh* MT_StatisticsParamsSaved;
    db::TDataSource* DS_StatisticsParamsSaved;

    // The settings folder followed by "Templates/StatisticsParams.xml".
    static QString GetStatisticsParamsFile();

private:
    // Reads the saved choice; a missing file leaves it empty.
    void FormCreate();
};

extern TFrmSelectParamsForStatistics* FrmSelectParamsForStatistics;
