#pragma once
// The settings of exporting a result grid.

#include "core/UBaseForm.h"

class TFrmGridExportSettings : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmGridExportSettings(QWidget* owner = nullptr);
    ~TFrmGridExportSettings() override;
};

extern TFrmGridExportSettings* FrmGridExportSettings;
