#pragma once
// The choice of data types the table editor offers.

#include "core/UBaseForm.h"

class TFrmVisibleDataTypesList : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmVisibleDataTypesList(QWidget* owner = nullptr);
    ~TFrmVisibleDataTypesList() override;
};

extern TFrmVisibleDataTypesList* FrmVisibleDataTypesList;
