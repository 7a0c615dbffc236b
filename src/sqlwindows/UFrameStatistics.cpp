#include "sqlwindows/UFrameStatistics.h"

#include <QCheckBox>

TFrameStatistics::TFrameStatistics(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrameStatistics"));
    CBStatisticsEnabled = new QCheckBox(QStringLiteral("Enabled"), this);
    CBStatisticsEnabled->setObjectName(QStringLiteral("CBStatisticsEnabled"));
}

TFrameStatistics::~TFrameStatistics() = default;

void TFrameStatistics::InitStatistics()
{
}

void TFrameStatistics::GetStatistics()
{
}
