#pragma once
// The shared file, colour, font and printer dialogs.

#include "platform/vcl/Classes.h"

class TDM_Dlg : public vcl::TDataModule {
    Q_OBJECT
public:
    explicit TDM_Dlg(QObject* owner = nullptr);
    ~TDM_Dlg() override;
};

extern TDM_Dlg* DM_Dlg;
