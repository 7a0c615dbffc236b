#pragma once
// Preference tables: extensions, hot keys, object folders, scripts, auto-replace.

#include "platform/vcl/Classes.h"

class TDM_Pref : public vcl::TDataModule {
    Q_OBJECT
public:
    explicit TDM_Pref(QObject* owner = nullptr);
    ~TDM_Pref() override;
};

extern TDM_Pref* DM_Pref;
