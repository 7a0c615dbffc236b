#pragma once
// The update check window.

#include "core/UBaseForm.h"

class TFrmCheckForUpdates : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmCheckForUpdates(QWidget* owner = nullptr);
    ~TFrmCheckForUpdates() override;
};

extern TFrmCheckForUpdates* FrmCheckForUpdates;
