#include "sqlwindows/UFrameMonitor.h"

#include <QVBoxLayout>

#include "platform/grid/DBGridEh.h"

TFrameMonitor::TFrameMonitor(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrameMonitor"));
    DBGridLongOps = new grid::TDBGridEh(this);
    DBGridLongOps->setObjectName(QStringLiteral("DBGridLongOps"));
    DBGridLongOps->SetReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGridLongOps);
}

TFrameMonitor::~TFrameMonitor() = default;

void TFrameMonitor::InitFrame() {}

void TFrameMonitor::RefreshInfo() { ++RefreshCount; }
