#pragma once
// Reference lists read from the dictionary.

#include <QStringList>
#include "platform/vcl/Classes.h"

class TDM_SPR : public vcl::TDataModule {
    Q_OBJECT
public:
    explicit TDM_SPR(QObject* owner = nullptr);
    ~TDM_SPR() override;
    // The editions of the database, read once per logon when first needed.
    QStringList EditionsList;
};

extern TDM_SPR* DM_SPR;
