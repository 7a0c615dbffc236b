#pragma once
// The dockable list of connections.

#include <QWidget>

class TFrmConnList : public QWidget {
    Q_OBJECT
public:
    explicit TFrmConnList(QWidget* owner = nullptr);
    ~TFrmConnList() override;

    // Shows the saved connections again (and which one is logged on).
    void UpdateConnListFromDS();
};

extern TFrmConnList* FrmConnList;
