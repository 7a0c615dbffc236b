#pragma once
// The session monitor frame of the SQL window's Monitor tab. For now what the
// window asks of it: made once, given the session id it watches, refreshed by F5;
// the long-operations grid is empty until the monitor reads the session.

#include <QWidget>

namespace grid { class TDBGridEh; }

class TFrameMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TFrameMonitor(QWidget* owner = nullptr);
    ~TFrameMonitor() override;

    grid::TDBGridEh* DBGridLongOps;
    // The session shown.
    int MonitorSID = 0;
    // How many times the frame was refreshed.
    int RefreshCount = 0;

    void InitFrame();
    void RefreshInfo();
};
