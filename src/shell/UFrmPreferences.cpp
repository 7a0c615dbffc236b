#include "shell/UFrmPreferences.h"

#include <QCheckBox>

TFrmPreferences* FrmPreferences = nullptr;

TFrmPreferences::TFrmPreferences(QWidget* parent) : TBaseForm(parent)
{
    setObjectName(QStringLiteral("FrmPreferences"));
    CBAlwaysAddOwner = new QCheckBox(QStringLiteral("Always add owner name"), this);
    CBAlwaysAddOwner->setObjectName(QStringLiteral("CBAlwaysAddOwner"));
}

TFrmPreferences::~TFrmPreferences()
{
    if (FrmPreferences == this)
        FrmPreferences = nullptr;
}
