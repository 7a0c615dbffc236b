#include "shell/UFrmFiles.h"

TFrmFiles* FrmFiles = nullptr;

TFrmFiles::TFrmFiles(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrmFiles"));
}

TFrmFiles::~TFrmFiles()
{
    if (FrmFiles == this) FrmFiles = nullptr;
}
