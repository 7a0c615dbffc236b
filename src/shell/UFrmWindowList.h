#pragma once
// The dockable list of the open document windows.

#include <QWidget>

class TFrmWindowList : public QWidget {
    Q_OBJECT
public:
    explicit TFrmWindowList(QWidget* owner = nullptr);
    ~TFrmWindowList() override;
};

extern TFrmWindowList* FrmWindowList;
