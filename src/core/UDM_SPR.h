#pragma once
// Reference lists read from the dictionary.

#include <QStringList>
#include "platform/vcl/Classes.h"

namespace dac {
class TOraQuery;
}

class TDM_SPR : public vcl::TDataModule {
    Q_OBJECT
public:
    explicit TDM_SPR(QObject* owner = nullptr);
    ~TDM_SPR() override;
    // The editions of the database, read once per logon when first needed.
    QStringList EditionsList;
    // The database's users, in the order of QUsers, rebuilt whenever QUsers opens.
    QStringList UsersList;
    // "select username from sys.all_users" on the main session (bound when opened).
    dac::TOraQuery* QUsers;
    void UpdateUsersList();
};

extern TDM_SPR* DM_SPR;
