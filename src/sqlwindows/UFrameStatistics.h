#pragma once
// The session statistics frame of the SQL and test windows. For now what a run
// asks of it: the snapshot before and the reading after an execution.

#include <QWidget>

class QCheckBox;
namespace grid { class TDBGridEh; }

class TFrameStatistics : public QWidget {
    Q_OBJECT
public:
    explicit TFrameStatistics(QWidget* owner = nullptr);
    ~TFrameStatistics() override;

    QCheckBox* CBStatisticsEnabled;
    // The statistics read (empty until the frame reads them).
    grid::TDBGridEh* DBGridStatistics;

    // The snapshot taken before an execution.
    void InitStatistics();
    // The statistics read after it.
    void GetStatistics();
};
