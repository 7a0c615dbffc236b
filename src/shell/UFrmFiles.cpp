#include "shell/UFrmFiles.h"

TFrmFiles* FrmFiles = nullptr;

TFrmFiles::TFrmFiles(QWidget* owner) : QDockWidget(owner)
{
    setObjectName(QStringLiteral("FrmFiles"));
    setWindowTitle(QStringLiteral("Files"));
    setWidget(new QWidget(this));
}

TFrmFiles::~TFrmFiles()
{
    if (FrmFiles == this) FrmFiles = nullptr;
}
