#include "sqlwindows/UFrmBindVariables.h"

TFrmBindVariables* FrmBindVariables = nullptr;

TFrmBindVariables::TFrmBindVariables(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmBindVariables"));
}

TFrmBindVariables::~TFrmBindVariables()
{
    if (FrmBindVariables == this) FrmBindVariables = nullptr;
}
