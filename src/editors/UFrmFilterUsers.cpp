#include "editors/UFrmFilterUsers.h"

TFrmFilterUsers* FrmFilterUsers = nullptr;

TFrmFilterUsers::TFrmFilterUsers(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmFilterUsers"));
}

TFrmFilterUsers::~TFrmFilterUsers()
{
    if (FrmFilterUsers == this) FrmFilterUsers = nullptr;
}
