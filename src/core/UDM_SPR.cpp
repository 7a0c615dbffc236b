#include "core/UDM_SPR.h"

#include "platform/dac/OraDataSet.h"
#include "platform/data/DB.h"

TDM_SPR* DM_SPR = nullptr;

TDM_SPR::TDM_SPR(QObject* owner) : vcl::TDataModule(owner)
{
    setObjectName(QStringLiteral("DM_SPR"));
    QUsers = new dac::TOraQuery(this);
    QUsers->setObjectName(QStringLiteral("QUsers"));
    QUsers->SetFetchAll(true);
    QUsers->SetSQL(QStringLiteral("select username from sys.all_users"));
    QUsers->AfterOpen = [this](db::TDataSet*) { UpdateUsersList(); };
    QUsers->AfterRefresh = [this](db::TDataSet*) { UpdateUsersList(); };
}

TDM_SPR::~TDM_SPR()
{
    if (DM_SPR == this) DM_SPR = nullptr;
}

void TDM_SPR::UpdateUsersList()
{
    UsersList.clear();
    if (QUsers->Fields().Count() == 0) return;
    db::TField* name = QUsers->Fields()[0];
    for (QUsers->First(); !QUsers->Eof(); QUsers->Next()) UsersList << name->AsString();
    QUsers->First();
}
