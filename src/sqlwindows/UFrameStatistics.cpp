#include "sqlwindows/UFrameStatistics.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "platform/grid/DBGridEh.h"

TFrameStatistics::TFrameStatistics(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrameStatistics"));
    CBStatisticsEnabled = new QCheckBox(QStringLiteral("Enabled"), this);
    CBStatisticsEnabled->setObjectName(QStringLiteral("CBStatisticsEnabled"));
    DBGridStatistics = new grid::TDBGridEh(this);
    DBGridStatistics->setObjectName(QStringLiteral("DBGridStatistics"));
    DBGridStatistics->SetReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CBStatisticsEnabled);
    layout->addWidget(DBGridStatistics, 1);
}

TFrameStatistics::~TFrameStatistics() = default;

void TFrameStatistics::InitStatistics()
{
}

void TFrameStatistics::GetStatistics()
{
}
