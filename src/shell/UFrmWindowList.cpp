/*
 * An empty named widget whose destructor clears the global pointer if it points here.
 */
#include "shell/UFrmWindowList.h"

TFrmWindowList* FrmWindowList = nullptr;

TFrmWindowList::TFrmWindowList(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrmWindowList"));
}

TFrmWindowList::~TFrmWindowList()
{
    if (FrmWindowList == this) FrmWindowList = nullptr;
}
