#pragma once
// The user filter of the object browser.

#include "core/UBaseForm.h"

class TFrmFilterUsers : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmFilterUsers(QWidget* owner = nullptr);
    ~TFrmFilterUsers() override;
};

extern TFrmFilterUsers* FrmFilterUsers;
