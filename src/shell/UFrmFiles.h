#pragma once
// The dockable files panel.

#include <QDockWidget>

class TFrmFiles : public QDockWidget {
    Q_OBJECT
public:
    explicit TFrmFiles(QWidget* owner = nullptr);
    ~TFrmFiles() override;
};

extern TFrmFiles* FrmFiles;
