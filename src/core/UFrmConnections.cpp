#include "core/UFrmConnections.h"

#include <QLineEdit>
#include <QPushButton>

TFrmConnections* FrmConnections = nullptr;

TFrmConnections::TFrmConnections(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmConnections"));
    EUsername = new QLineEdit(this);
    EUsername->setObjectName(QStringLiteral("EUsername"));
    bConnect = new QPushButton(QStringLiteral("Connect"), this);
    bConnect->setObjectName(QStringLiteral("bConnect"));
}

TFrmConnections::~TFrmConnections()
{
    if (FrmConnections == this) FrmConnections = nullptr;
}

void TFrmConnections::ShowLogonDialog()
{
    // The saved connections and the logon itself come with the logon dialog.
}
