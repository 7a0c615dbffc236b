#pragma once
// The dockable files panel.

#include <QWidget>

class TFrmFiles : public QWidget {
    Q_OBJECT
public:
    explicit TFrmFiles(QWidget* owner = nullptr);
    ~TFrmFiles() override;
};

extern TFrmFiles* FrmFiles;
