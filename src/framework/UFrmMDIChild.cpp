#include "framework/UFrmMDIChild.h"

#include <QCloseEvent>

TFrmMDIChild::TFrmMDIChild(QWidget* owner) : QWidget(owner) {}

TFrmMDIChild::~TFrmMDIChild() = default;

void TFrmMDIChild::BreakSQL()
{
    FCanBreak = false;
}

void TFrmMDIChild::closeEvent(QCloseEvent* e)
{
    if (HasCloseQuery && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    e->accept();
}
