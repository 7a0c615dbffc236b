#pragma once
// The dockable object browser.

#include <QWidget>

class TFrmObjects : public QWidget {
    Q_OBJECT
public:
    explicit TFrmObjects(QWidget* owner = nullptr);
    ~TFrmObjects() override;
};

extern TFrmObjects* FrmObjects;
