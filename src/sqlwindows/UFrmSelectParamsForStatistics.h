#pragma once
// The choice of session statistics to show.

#include "core/UBaseForm.h"

class TFrmSelectParamsForStatistics : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmSelectParamsForStatistics(QWidget* owner = nullptr);
    ~TFrmSelectParamsForStatistics() override;
};

extern TFrmSelectParamsForStatistics* FrmSelectParamsForStatistics;
