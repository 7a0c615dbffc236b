#pragma once
// The values of a statement's bind variables.

#include "core/UBaseForm.h"

class TFrmBindVariables : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmBindVariables(QWidget* owner = nullptr);
    ~TFrmBindVariables() override;
};

extern TFrmBindVariables* FrmBindVariables;
