#pragma once
// The small "Query executed" notification in the corner of the screen.

#include <QDialog>

class QLabel;

class TFrmNotification : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNotification(QWidget* owner = nullptr);
    ~TFrmNotification() override;

    QLabel* Label3;
    QLabel* LShow;
    QLabel* LClose;

    // Brings the main window to the front and closes the notification.
    void LShowClick();
    void LCloseClick();
};
