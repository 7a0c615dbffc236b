#pragma once
// The preferences: one instance holds every setting the subsystems read.

#include "core/UBaseForm.h"

class QCheckBox;

class TFrmPreferences : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmPreferences(QWidget* parent = nullptr);
    ~TFrmPreferences() override;

    // Always qualify object names with their owner, also the current user's.
    QCheckBox* CBAlwaysAddOwner;
};

extern TFrmPreferences* FrmPreferences;
