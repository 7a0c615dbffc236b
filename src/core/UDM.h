#pragma once
// The main data module: the program's logon sessions and what every subsystem
// reads of the current logon.

#include <QString>

#include "platform/vcl/Classes.h"

class TDM : public vcl::TDataModule {
    Q_OBJECT
public:
    explicit TDM(QObject* owner = nullptr);
    ~TDM() override;

    // The user name of the current logon, as the server reports it (upper case
    // unless created quoted); empty while not logged on.
    QString User;
};

extern TDM* DM;
